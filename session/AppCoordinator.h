#pragma once

#include "core/SessionEngineFactory.h"
#include "core/SessionPresenters.h"
#include "session/SessionClock.h"
#include "session/TaskHandle.h"
#include "session/TranslationPump.h"
#include "text/AppSettings.h"
#include "text/CaptionStore.h"
#include "text/Segmenter.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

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
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY stateChanged)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY stateChanged)
    // preparing, running, waiting or paused: a session exists and can be stopped.
    Q_PROPERTY(bool isSessionActive READ isSessionActive NOTIFY stateChanged)
    Q_PROPERTY(CaptionStore* store READ store CONSTANT)
    Q_PROPERTY(AppSettings* settings READ settings CONSTANT)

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
    static QString preparingTranslatorMessage();
    // The failure when the sound server cannot be reached.
    static QString missingAudioAccessMessage();
    // The status while the capture of a running session waits for the sound server.
    static QString waitingForSoundServerMessage();

    // The store is made here and lives as long as the coordinator; settings
    // are read at every start and stop and must outlive the coordinator.
    explicit AppCoordinator(AppSettings& settings, QObject* parent = nullptr);
    ~AppCoordinator() override;

    // The process's coordinator, made on first use with the shared settings.
    // The composition root configures it before the first session.
    static AppCoordinator& shared();

    // Engines for every session.
    void setEngineFactory(SessionEngineFactory factory);
    // Not owned; each must outlive the coordinator or be unset (nullptr).
    void setPanelPresenter(PanelPresenter* panel);
    void setOnboardingPresenter(OnboardingPresenter* onboarding);
    // Without a check, access counts as missing.
    void setAudioAccessCheck(AudioAccessCheck* check);
    // The time source of session time (tests replace it).
    void setSessionClock(SessionClock clock);

    const State& state() const { return m_state; }
    StateKind stateKind() const { return m_state.kind(); }
    QString stateMessage() const { return m_state.message(); }
    bool isRunning() const { return m_state.kind() == StateKind::Running; }
    bool isPaused() const { return m_state.kind() == StateKind::Paused; }
    bool isSessionActive() const;

    CaptionStore* store() const { return m_store; }
    AppSettings* settings() const { return m_settings; }

    // Start, pause or resume, by state; returns at once.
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

signals:
    void stateChanged();

private:
    void setState(State state);
    bool hasAccess() const;
    bool hasSessionLeftovers() const;
    // True when the session that `session` names is still the one being set
    // up or run: no stop(), no capture breakdown and no later start() came in
    // between.
    static bool isCurrent(const QPointer<AppCoordinator>& self, quint64 session);
    void beginSession();
    std::shared_ptr<Transcriber> makeTranscriber() const;
    std::shared_ptr<Translator> makeTranslator() const;
    std::shared_ptr<AudioSource> makeAudioSource();
    QString fallbackNotice(const std::exception_ptr& failure) const;

    void startTranslationPump();
    void startEventPump(const std::shared_ptr<Transcriber>& transcriber);
    void startTicker();
    bool handleEvent(quint64 session, const TranscriptEvent& event,
                     const std::shared_ptr<SentenceQueue>& queue);
    bool handleTick(quint64 session, const std::shared_ptr<SentenceQueue>& queue);
    void handOver(const QList<Sentence>& sentences, const std::shared_ptr<SentenceQueue>& queue);
    void updatePendingSource();

    // Starts the audio source in the recognizer's input format.
    static QCoro::Task<> startCapture(std::shared_ptr<AudioSource> capture,
                                      std::shared_ptr<Transcriber> transcriber,
                                      AudioSource::FailureHandler onFailure);
    AudioSource::FailureHandler captureFailureHandler(quint64 session, bool resumed);
    QCoro::Task<> handleCaptureFailure(quint64 session, QString description, bool resumed);
    AudioSource::StatusHandler captureStatusHandler(const std::shared_ptr<AudioSource>& capture);
    void handleCaptureStatus(const std::weak_ptr<AudioSource>& source, AudioSource::Status status);

    AppSettings* m_settings;
    CaptionStore* m_store;
    SessionEngineFactory m_engines;
    PanelPresenter* m_panel = nullptr;
    OnboardingPresenter* m_onboarding = nullptr;
    AudioAccessCheck* m_audioAccess = nullptr;
    SessionClock m_clock;

    State m_state = State::idle();
    // The status message that the waiting notice replaced, put back after it.
    QString m_statusBeforeWaiting;
    std::shared_ptr<AudioSource> m_capture;
    std::shared_ptr<Transcriber> m_transcriber;
    std::shared_ptr<Translator> m_translator;
    bool m_usesRealTranslator = false;
    Segmenter m_segmenter;
    std::optional<TaskHandle> m_eventTask;
    std::optional<TaskHandle> m_tickTask;
    std::optional<TaskHandle> m_translationTask;
    std::shared_ptr<SentenceQueue> m_sentenceQueue;

    // Every start() takes a new session number; stop() and a capture
    // breakdown mark the number they end. Pumps and engine callbacks carry
    // their number and do nothing once a later session has begun.
    quint64 m_session = 0;
    quint64 m_endedSession = 0;
};
