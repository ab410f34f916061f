#pragma once

#include "core/PanelControl.h"
#include "core/SessionEngineFactory.h"
#include "core/SessionPresenters.h"
#include "session/SessionClock.h"
#include "session/StatusLine.h"
#include "text/AppSettings.h"
#include "text/CaptionStore.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Session;
class TranscriptSaver;

// The state machine over at most one listening Session (prepare the engines,
// listen, pause, resume, stop), with what outlives sessions: the caption
// store, the status line and the transcript saver. Main thread only. It
// knows the engines only through the factories the composition root hands it.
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
    // The session of the moment, from start() until it is stopped or fails.
    std::shared_ptr<const Session> session() const { return m_session; }

    CaptionStore* store() const { return m_store; }
    AppSettings* settings() const { return m_settings; }
    // The notices of the session and of whoever else has something to say.
    StatusLine* statusLine() const { return m_statusLine; }

    // Start, pause or resume, by state; returns at once. However many come in
    // a row, each acts on the same session: a toggle while the session
    // starts, resumes or stops starts no second transition.
    Q_INVOKABLE void toggle();
    // Launches stop() and returns at once.
    Q_INVOKABLE void requestStop();

    // Begins a session from idle or failed; does nothing otherwise.
    QCoro::Task<> start();
    // Stops the audio of a running or waiting session; the recognizer stays.
    void pause();
    // Starts a new audio source for a paused session.
    QCoro::Task<> resume();
    // Closes the session (its last lines still get their translations),
    // enters idle and saves the transcript when enabled. In failed it only
    // waits until the failed session has been closed: the state and its
    // reason stay. Returns once every session it had is closed.
    QCoro::Task<> stop();
    // Writes the transcript when saveTranscripts is on and there is a line
    // (at quit); done once it and every write before it have finished:
    // false, shown on the status line, when that failed.
    QCoro::Task<bool> saveTranscript();

signals:
    void stateChanged();

private:
    void setState(State state);
    QCoro::Task<bool> reachesSoundServer() const;
    // The current session is this one, and it is not closing.
    bool isLive(const Session* session) const;
    std::shared_ptr<Session> openSession();
    void beginSession();
    void enterRunning();
    // The one way into failed: the state and the status line say why, the
    // log too, and the session is closed.
    QCoro::Task<> fail(QString description, std::optional<QString> status = {});
    // The state while the recognizer looks for its next engine.
    static State switchingRecognizer();
    static QString recognitionInterrupted(const QString& description);

    void handleCaptureStatus(const Session* session, AudioSource::Status status);
    void handleRecognizerFailure(const Session* session, const QString& description);
    void handleRecognizerReplaced(const Session* session, bool goesOn, const QString& description);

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
    // From start() until the session has been stopped or has failed.
    std::shared_ptr<Session> m_session;
    // Failed sessions still being closed.
    QList<std::shared_ptr<Session>> m_closing;
    // Toggles that came while the session resumed: it is paused again when resumed.
    bool m_pauseWhenResumed = false;
};
