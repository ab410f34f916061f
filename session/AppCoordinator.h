#pragma once

#include "core/PanelControl.h"
#include "core/SessionEngineFactory.h"
#include "core/SessionPresenters.h"
#include "session/SessionClock.h"
#include "session/StatusLine.h"
#include "session/TaskHandle.h"
#include "session/TranslationPump.h"
#include "text/AppSettings.h"
#include "text/CaptionStore.h"
#include "text/Segmenter.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class TranscriptSaver;

// The session spine: owns the caption store for the life of the process and
// runs one listening session at a time (prepare the engines, capture, pause,
// resume, stop with a fixed teardown order). Main thread only. It knows the
// engines only through the factories the composition root hands it.
class AppCoordinator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(StateKind stateKind READ stateKind NOTIFY stateChanged)
    // The message of preparing, waiting and failed; empty otherwise.
    Q_PROPERTY(QString stateMessage READ stateMessage NOTIFY stateChanged)
    // The state in the words of the panel header.
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY stateChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY stateChanged)
    // preparing, running, waiting or paused: a session exists and can be stopped.
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY stateChanged)
    Q_PROPERTY(CaptionStore* store READ store CONSTANT)
    Q_PROPERTY(AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(StatusLine* statusLine READ statusLine CONSTANT)

public:
    enum class StateKind
    {
        Idle,
        Preparing,
        Running,
        // Running, but the capture lost the sound server and waits for it.
        Waiting,
        Paused,
        Failed
    };
    Q_ENUM(StateKind)

    // A state case with its message (preparing, waiting and failed only);
    // equal when case and message are equal.
    class State
    {
    public:
        static State idle() { return State(StateKind::Idle); }
        static State preparing(QString message) { return State(StateKind::Preparing, message); }
        static State running() { return State(StateKind::Running); }
        static State waiting(QString message) { return State(StateKind::Waiting, message); }
        static State paused() { return State(StateKind::Paused); }
        static State failed(QString message) { return State(StateKind::Failed, message); }

        StateKind kind() const { return m_kind; }
        const QString& message() const { return m_message; }

        bool operator==(const State&) const = default;

    private:
        explicit State(StateKind kind, QString message = {})
            : m_kind(kind), m_message(std::move(message))
        {}

        StateKind m_kind;
        QString m_message;
    };

    // The status shown while preparing.
    static QString preparingRecognizerMessage();
    // The failure when the sound server cannot be reached.
    static QString soundServerUnreachableMessage();
    // The status while the capture of a running session waits for the sound server.
    static QString waitingForSoundServerMessage();

    // The store is made here and lives as long as the coordinator; settings
    // are read at every start and stop and must outlive the coordinator.
    explicit AppCoordinator(AppSettings& settings, QObject* parent = nullptr);
    ~AppCoordinator() override;

    // Engines for every session.
    void setEngineFactory(SessionEngineFactory factory);
    // Not owned; each must outlive the coordinator or be unset (nullptr).
    void setPanel(PanelControl* panel);
    void setOnboardingPresenter(OnboardingPresenter* onboarding);
    // Without a check, the sound server counts as unreachable.
    void setSoundServerCheck(SoundServerCheck* check);
    // The time source of session time (tests replace it).
    void setSessionClock(SessionClock clock);

    const State& state() const { return m_state; }
    StateKind stateKind() const { return m_state.kind(); }
    QString stateMessage() const { return m_state.message(); }
    QString stateLabel() const;
    bool isRunning() const { return m_state.kind() == StateKind::Running; }
    bool isPaused() const { return m_state.kind() == StateKind::Paused; }
    bool isSessionActive() const;

    CaptionStore* store() const { return m_store; }
    AppSettings* settings() const { return m_settings; }
    // The notices of the session and of whoever else has something to say.
    StatusLine* statusLine() const { return m_statusLine; }

    // Start, pause or resume, by state; returns at once. However many come in
    // a row, each acts on the same session: a toggle while the session
    // resumes or stops starts no second transition.
    Q_INVOKABLE void toggle();
    // Launches stop() and returns at once.
    Q_INVOKABLE void requestStop();

    // Begins a session from idle or failed; does nothing otherwise.
    QCoro::Task<> start();
    // Stops the audio of a running or waiting session; the recognizer stays.
    void pause();
    // Starts a new audio source for a paused session.
    QCoro::Task<> resume();
    // Flushes the last sentence, tears the session down, enters idle and saves
    // the transcript when enabled. Does nothing in idle and failed.
    QCoro::Task<> stop();
    // Releases the session's engines and tasks (capture, recognizer, event
    // pump, ticker, sentence queue, translation pump, translator); touches
    // neither the state nor the store. Awaited at quit.
    QCoro::Task<> teardown();
    // Writes the transcript when saveTranscripts is on and there is a line
    // (at quit); done once it and every write before it have finished:
    // false, shown on the status line, when that failed.
    QCoro::Task<bool> saveTranscript();

signals:
    void stateChanged();

private:
    // Names one session from its start() until the next start(). Everything
    // the session launches holds it weakly: once it has expired, a later
    // session or the coordinator's end has come. stop() and a breakdown mark
    // it ended, so that steps of start() and resume() still awaited give up,
    // while the pumps go on until teardown cancels them.
    struct Session
    {
        bool ended = false;
        // A resume() is under way: toggles meanwhile start no other one, they
        // only decide whether the session is left paused when it is done.
        bool resuming = false;
        bool pauseWhenResumed = false;
        // Set once the translator is ready; the pumps hand sentences over to
        // it until teardown cancels them.
        std::shared_ptr<SentenceQueue> sentences;
    };
    using SessionToken = std::weak_ptr<Session>;
    // The token's session is the coordinator's latest one.
    static bool isCurrent(const SessionToken& token) { return !token.expired(); }
    // ...and it has not ended either.
    static bool isLive(const SessionToken& token);
    // Null while the session's lines get no translation.
    static std::shared_ptr<SentenceQueue> sentenceQueueOf(const SessionToken& token);

    void setState(State state);
    QCoro::Task<bool> reachesSoundServer() const;
    bool hasSessionLeftovers() const;
    SessionToken newSession();
    void beginSession();
    QCoro::Task<bool> prepareRecognizer(SessionToken token);
    // In the background: the session listens meanwhile and translates the
    // sentences that come once the translator is ready.
    QCoro::Task<> prepareTranslator(SessionToken token);
    void beginTranslating(const SessionToken& token, std::shared_ptr<Translator> translator);
    Transcriber::StatusHandler recognizerStatusHandler(const SessionToken& token);
    // A session that ends no longer waits for its translator.
    void dropTranslatorNotice();
    QCoro::Task<bool> startListening(SessionToken token);
    void enterRunning();
    // The one way a session fails: it ends, the state says why, the status
    // line shows status (when given) and teardown releases what was made.
    QCoro::Task<> fail(QString description, std::optional<QString> status);

    std::shared_ptr<Transcriber> makeTranscriber(const QString& source) const;
    std::shared_ptr<Translator> makeTranslator(const QString& source, const QString& target) const;
    std::shared_ptr<AudioSource> makeAudioSource();

    void startPumps(const SessionToken& token);
    void handleEvent(const TranscriptEvent& event, const std::shared_ptr<SentenceQueue>& queue);
    void handleTick(const std::shared_ptr<SentenceQueue>& queue);
    // The recognizer broke down: the utterance ends, the session waits for the
    // next engine and goes on with it, or fails where there is none.
    QCoro::Task<> handleRecognizerFailure(SessionToken token, QString description);
    void handOver(const QList<Sentence>& sentences, const std::shared_ptr<SentenceQueue>& queue);
    void updatePendingSource();

    // Starts the audio source in the recognizer's input format.
    static QCoro::Task<> startCapture(std::shared_ptr<AudioSource> capture,
                                      std::shared_ptr<Transcriber> transcriber,
                                      AudioSource::FailureHandler onFailure);
    AudioSource::FailureHandler captureFailureHandler(const SessionToken& token, bool resumed);
    QCoro::Task<> handleCaptureFailure(SessionToken token, QString description, bool resumed);
    AudioSource::StatusHandler captureStatusHandler(const std::shared_ptr<AudioSource>& capture);
    void handleCaptureStatus(const std::weak_ptr<AudioSource>& source, AudioSource::Status status);

    AppSettings* m_settings;
    CaptionStore* m_store;
    StatusLine* m_statusLine;
    TranscriptSaver* m_transcript;
    SessionEngineFactory m_engines;
    PanelControl* m_panel = nullptr;
    OnboardingPresenter* m_onboarding = nullptr;
    SoundServerCheck* m_soundServer = nullptr;
    SessionClock m_clock;

    State m_state = State::idle();
    std::shared_ptr<Session> m_session;
    std::shared_ptr<AudioSource> m_capture;
    std::shared_ptr<Transcriber> m_transcriber;
    // Absent while the session shows source text only.
    std::shared_ptr<Translator> m_translator;
    // The translator while it prepares.
    std::shared_ptr<Translator> m_preparingTranslator;
    // The better language packs coming for the next session, while shown.
    QString m_laterTranslationNotice;
    Segmenter m_segmenter;
    // The recognizer broke down and looks for its next engine.
    bool m_switchingEngine = false;
    std::optional<TaskHandle> m_eventTask;
    std::optional<TaskHandle> m_tickTask;
    std::optional<TaskHandle> m_translationTask;
    // Absent until the translator is ready: lines appended meanwhile get no translation.
    std::shared_ptr<SentenceQueue> m_sentenceQueue;
};
