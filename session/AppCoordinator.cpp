#include "session/AppCoordinator.h"

#include "core/Log.h"
#include "core/TranscriberError.h"
#include "core/TranslatorError.h"
#include "session/SessionNotices.h"
#include "session/SessionStateLabel.h"
#include "session/SilenceTicker.h"
#include "session/TranscriptEventPump.h"
#include "session/TranscriptSaver.h"
#include "text/AppSettings.h"
#include "text/CaptionStore.h"

#include <QCoreApplication>

#include <utility>

namespace {

// How an engine operation ended: with an error, or without (null).
struct Outcome
{
    std::exception_ptr failure;
};

QCoro::Task<Outcome> outcomeOf(QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

// A factory with no engine to give fails the way the engine would.
QCoro::Task<> prepareEngine(std::shared_ptr<Transcriber> transcriber)
{
    if (!transcriber)
        throw TranscriberError::notAvailableOnThisDevice();
    co_await transcriber->prepare();
}

QCoro::Task<> prepareEngine(std::shared_ptr<Translator> translator)
{
    if (!translator)
        throw TranslatorError::notPrepared();
    co_await translator->prepare();
}

void release(const std::shared_ptr<Translator>& translator)
{
    if (translator)
        translator->invalidate();
}

QCoro::Task<> stopCapture(std::shared_ptr<AudioSource> capture)
{
    co_await capture->stop();
}

Segmenter::Configuration sessionSegmenterConfiguration()
{
    Segmenter::Configuration config;
    config.silenceFlushInterval = 1.4;
    config.maxSentenceLength = 140;
    config.minSentenceLength = 2;
    return config;
}

} // namespace

QString AppCoordinator::preparingRecognizerMessage()
{
    return tr("准备识别模型…");
}

QString AppCoordinator::soundServerUnreachableMessage()
{
    return tr("连不上系统声音服务（PulseAudio / PipeWire）");
}

QString AppCoordinator::waitingForSoundServerMessage()
{
    return tr("正在等待声音服务…");
}

AppCoordinator::AppCoordinator(AppSettings& settings, QObject* parent)
    : QObject(parent), m_settings(&settings), m_store(new CaptionStore(this)),
      m_statusLine(new StatusLine(this)),
      m_transcript(new TranscriptSaver(*m_store, settings, *m_statusLine, this))
{}

AppCoordinator::~AppCoordinator()
{
    // Waiting pumps wake up, find their session gone and end.
    m_session.reset();
    for (auto* task : {&m_eventTask, &m_tickTask, &m_translationTask})
        if (*task)
            (*task)->cancel();
}

void AppCoordinator::setEngineFactory(SessionEngineFactory factory)
{
    m_engines = std::move(factory);
}

void AppCoordinator::setPanel(PanelControl* panel)
{
    m_panel = panel;
}

void AppCoordinator::setOnboardingPresenter(OnboardingPresenter* onboarding)
{
    m_onboarding = onboarding;
}

void AppCoordinator::setSoundServerCheck(SoundServerCheck* check)
{
    m_soundServer = check;
}

void AppCoordinator::setSessionClock(SessionClock clock)
{
    m_clock = std::move(clock);
}

QString AppCoordinator::stateLabel() const
{
    return SessionStateLabel::brief(m_state);
}

bool AppCoordinator::isSessionActive() const
{
    const StateKind kind = m_state.kind();
    return kind == StateKind::Preparing || kind == StateKind::Running ||
           kind == StateKind::Waiting || kind == StateKind::Paused;
}

void AppCoordinator::toggle()
{
    // A session being stopped takes no more toggles.
    if (isSessionActive() && !isLive(m_session))
        return;
    switch (m_state.kind()) {
    case StateKind::Idle:
    case StateKind::Failed:
        start();
        break;
    case StateKind::Preparing:
        break;
    case StateKind::Running:
    case StateKind::Waiting:
        pause();
        break;
    case StateKind::Paused:
        if (m_session->resuming)
            m_session->pauseWhenResumed = !m_session->pauseWhenResumed;
        else
            resume();
        break;
    }
}

void AppCoordinator::requestStop()
{
    stop();
}

QCoro::Task<> AppCoordinator::start()
{
    if (isSessionActive())
        co_return;
    const SessionToken token = newSession();

    // A failure on the resume path leaves the old session's recognizer and
    // pumps in place; they must not outlive it into the new one.
    if (hasSessionLeftovers()) {
        co_await teardown();
        if (!isLive(token))
            co_return;
    }
    const bool reachable = co_await reachesSoundServer();
    if (!isLive(token))
        co_return;
    if (!reachable) {
        if (m_onboarding)
            m_onboarding->show();
        co_await fail(soundServerUnreachableMessage(), std::nullopt);
        co_return;
    }

    beginSession();
    if (!co_await prepareRecognizer(token))
        co_return;
    // A language pack may have to be downloaded first: listening does not wait for it.
    prepareTranslator(token);
    startPumps(token);
    if (co_await startListening(token))
        enterRunning();
}

void AppCoordinator::pause()
{
    if (m_state.kind() != StateKind::Running && m_state.kind() != StateKind::Waiting)
        return;
    auto capture = std::exchange(m_capture, nullptr);
    setState(State::paused());
    if (capture)
        stopCapture(std::move(capture));
}

QCoro::Task<> AppCoordinator::resume()
{
    if (m_state.kind() != StateKind::Paused || !m_transcriber || m_session->resuming)
        co_return;
    const SessionToken token = m_session;
    m_session->resuming = true;
    m_session->pauseWhenResumed = false;

    auto capture = makeAudioSource();
    const Outcome started = co_await outcomeOf(
        startCapture(capture, m_transcriber, captureFailureHandler(token, true)));
    const std::shared_ptr<Session> session = token.lock();
    if (session)
        session->resuming = false;
    // A stop, or the toggles that came meanwhile, leave the session paused.
    const bool staysPaused = session && std::exchange(session->pauseWhenResumed, false);
    if (!isLive(token) || m_state.kind() != StateKind::Paused || staysPaused) {
        if (!started.failure)
            co_await capture->stop();
        co_return;
    }
    // A failed resume leaves the session in place for the next start() to release.
    if (started.failure) {
        setState(State::failed(errorDescription(started.failure)));
        co_return;
    }
    m_capture = capture;
    enterRunning();
}

QCoro::Task<> AppCoordinator::stop()
{
    if (!isSessionActive() || !isLive(m_session))
        co_return;
    const SessionToken token = m_session;
    // A start() still awaiting an engine finds this and gives up.
    m_session->ended = true;
    dropTranslatorNotice();

    handOver(m_segmenter.flush(m_clock.elapsed()), m_sentenceQueue);
    m_store->setPendingSource(QString());

    co_await teardown();
    if (!isCurrent(token))
        co_return;

    // The recognizer's last events, settled while it finished, may have left
    // unterminated text behind; it becomes a line rather than being lost. The
    // queue is closed by now, so it stays untranslated.
    handOver(m_segmenter.flush(m_clock.elapsed()), nullptr);
    m_store->setPendingSource(QString());
    m_store->endTranslations();

    setState(State::idle());
    m_statusLine->clear(StatusLine::Notice::Recognizer);
    m_transcript->save();
    Log::info(Log::session(), "会话已结束");
}

QCoro::Task<> AppCoordinator::teardown()
{
    // Everything is taken out at once so that a session started while this
    // one is still being released is not touched by it. The pumps hold what
    // they need themselves, so they keep working until they are cancelled.
    auto capture = std::exchange(m_capture, nullptr);
    auto transcriber = std::exchange(m_transcriber, nullptr);
    auto eventTask = std::exchange(m_eventTask, std::nullopt);
    auto tickTask = std::exchange(m_tickTask, std::nullopt);
    auto sentenceQueue = std::exchange(m_sentenceQueue, nullptr);
    auto translationTask = std::exchange(m_translationTask, std::nullopt);
    auto translator = std::exchange(m_translator, nullptr);
    auto preparingTranslator = std::exchange(m_preparingTranslator, nullptr);

    if (capture)
        co_await capture->stop();
    if (transcriber)
        co_await transcriber->finish();
    if (eventTask)
        eventTask->cancel();
    if (tickTask)
        tickTask->cancel();
    if (sentenceQueue)
        sentenceQueue->finish();
    if (translationTask)
        translationTask->cancel();
    release(translator);
    // Its prepare() finds the session gone when it returns.
    release(preparingTranslator);
}

QCoro::Task<bool> AppCoordinator::saveTranscript()
{
    m_transcript->save();
    return m_transcript->written();
}

bool AppCoordinator::isLive(const SessionToken& token)
{
    const std::shared_ptr<Session> session = token.lock();
    return session && !session->ended;
}

void AppCoordinator::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    // However the wait ends, its notice goes with it.
    m_statusLine->set(StatusLine::Notice::SoundServer,
                      m_state.kind() == StateKind::Waiting ? m_state.message() : QString());
    emit stateChanged();
}

QCoro::Task<bool> AppCoordinator::reachesSoundServer() const
{
    if (!m_soundServer)
        co_return false;
    co_return co_await m_soundServer->isSoundServerReachable();
}

bool AppCoordinator::hasSessionLeftovers() const
{
    return m_capture || m_transcriber || m_translator || m_preparingTranslator || m_eventTask ||
           m_tickTask || m_translationTask || m_sentenceQueue;
}

std::shared_ptr<SentenceQueue> AppCoordinator::sentenceQueueOf(const SessionToken& token)
{
    const std::shared_ptr<Session> session = token.lock();
    return session ? session->sentences : nullptr;
}

AppCoordinator::SessionToken AppCoordinator::newSession()
{
    // The previous session's token expires here.
    m_session = std::make_shared<Session>();
    return m_session;
}

void AppCoordinator::beginSession()
{
    m_switchingEngine = false;
    setState(State::preparing(preparingRecognizerMessage()));
    m_clock.restart();
    m_store->startSession(m_clock.sessionStart());
    // What the last session or the launch had to say is over.
    for (const auto notice : {StatusLine::Notice::SessionFailure,
                              StatusLine::Notice::RecognitionError, StatusLine::Notice::Translator,
                              StatusLine::Notice::Recognizer, StatusLine::Notice::LaunchHint})
        m_statusLine->clear(notice);
    m_laterTranslationNotice.clear();
    m_statusLine->setModelsOffered(false);
    m_transcript->beginSession();
    m_segmenter = Segmenter(sessionSegmenterConfiguration());
    if (m_panel)
        m_panel->show();
}

QCoro::Task<bool> AppCoordinator::prepareRecognizer(SessionToken token)
{
    const QString source = m_settings->sourceLanguage();
    auto transcriber = makeTranscriber(source);
    if (transcriber)
        transcriber->setStatusHandler(recognizerStatusHandler(token));
    const Outcome prepared = co_await outcomeOf(prepareEngine(transcriber));
    if (!isLive(token)) {
        if (transcriber)
            co_await transcriber->finish();
        co_return false;
    }
    // A recognizer that could not be prepared holds nothing to release.
    if (prepared.failure) {
        const QString description = SessionNotices::recognizerFailure(prepared.failure, source);
        m_statusLine->setModelsOffered(SessionNotices::offersModels(prepared.failure));
        co_await fail(description, description);
        co_return false;
    }
    m_transcriber = std::move(transcriber);
    co_return true;
}

QCoro::Task<> AppCoordinator::prepareTranslator(SessionToken token)
{
    const QString source = m_settings->sourceLanguage();
    const QString target = m_settings->targetLanguage();
    const QString notice = SessionNotices::preparingTranslation(source, target);
    auto translator = makeTranslator(source, target);
    m_preparingTranslator = translator;
    m_statusLine->set(StatusLine::Notice::Translator, notice);
    translator->setProgressHandler([this, token, source, target](double fraction) {
        // Progress means nothing once the session ended or the translator finished.
        if (!isLive(token) || !m_preparingTranslator)
            return;
        m_statusLine->set(StatusLine::Notice::Translator,
                          SessionNotices::downloadingTranslation(source, target, fraction));
    });
    translator->setLaterDownloadHandler([this, token](std::optional<double> fraction) {
        if (!isLive(token))
            return;
        const QString notice =
            fraction ? SessionNotices::downloadingBetterTranslation(*fraction) : QString();
        m_laterTranslationNotice = notice;
        // Behind the translator's own notices until it is ready.
        if (!m_preparingTranslator && m_translator)
            m_statusLine->set(StatusLine::Notice::Translator, notice);
    });
    const Outcome prepared = co_await outcomeOf(prepareEngine(translator));
    if (!isLive(token)) {
        release(translator);
        co_return;
    }
    m_preparingTranslator = nullptr;
    if (prepared.failure) {
        // The session goes on without a translator, showing source text only.
        m_statusLine->set(StatusLine::Notice::Translator,
                          SessionNotices::translationFallback(prepared.failure, source, target));
        Log::error(Log::translate(), "翻译引擎降级: %s", errorDescription(prepared.failure));
        co_return;
    }
    m_statusLine->set(StatusLine::Notice::Translator, m_laterTranslationNotice);
    beginTranslating(token, std::move(translator));
}

void AppCoordinator::beginTranslating(const SessionToken& token,
                                      std::shared_ptr<Translator> translator)
{
    // The pump refers to the coordinator only while its token has not expired,
    // which it does before the coordinator goes.
    m_translator = std::move(translator);
    m_sentenceQueue = std::make_shared<SentenceQueue>();
    token.lock()->sentences = m_sentenceQueue;
    m_translationTask =
        TranslationPump::start(m_sentenceQueue, m_translator, [this, token]() -> CaptionStore* {
            return isCurrent(token) ? m_store : nullptr;
        });
    m_transcript->setTranslationsExpected(true);
}

Transcriber::StatusHandler AppCoordinator::recognizerStatusHandler(const SessionToken& token)
{
    // A stopped or replaced session's recognizer says nothing more.
    return [this, token](const RecognizerStatus& status) {
        if (isLive(token))
            m_statusLine->set(StatusLine::Notice::Recognizer, SessionNotices::recognizer(status));
    };
}

void AppCoordinator::dropTranslatorNotice()
{
    // A translator that gave up keeps saying why the session had no translations.
    if (m_preparingTranslator)
        m_statusLine->clear(StatusLine::Notice::Translator);
}

QCoro::Task<bool> AppCoordinator::startListening(SessionToken token)
{
    const std::shared_ptr<Transcriber> transcriber = m_transcriber;
    const Outcome started = co_await outcomeOf(transcriber->start());
    if (!isLive(token))
        co_return false;
    // The status line keeps what preparing left there, such as the fallback notice.
    if (started.failure) {
        co_await fail(errorDescription(started.failure), std::nullopt);
        co_return false;
    }

    auto capture = makeAudioSource();
    const Outcome captured =
        co_await outcomeOf(startCapture(capture, transcriber, captureFailureHandler(token, false)));
    if (!isLive(token)) {
        if (!captured.failure)
            co_await capture->stop();
        co_return false;
    }
    if (captured.failure) {
        const QString description = errorDescription(captured.failure);
        co_await fail(description, description);
        co_return false;
    }
    m_capture = std::move(capture);
    co_return true;
}

void AppCoordinator::enterRunning()
{
    // Resuming from a pause or from a wait for the sound server is no new session.
    const bool starts = m_state.kind() == StateKind::Preparing;
    setState(State::running());
    if (starts)
        Log::info(Log::session(), "会话已开始");
}

QCoro::Task<> AppCoordinator::fail(QString description, std::optional<QString> status)
{
    if (m_session)
        m_session->ended = true;
    setState(State::failed(std::move(description)));
    dropTranslatorNotice();
    if (status)
        m_statusLine->set(StatusLine::Notice::SessionFailure, *status);
    m_statusLine->clear(StatusLine::Notice::Recognizer);
    const SessionToken token = m_session;
    co_await teardown();
    if (isCurrent(token))
        m_store->endTranslations();
}

std::shared_ptr<Transcriber> AppCoordinator::makeTranscriber(const QString& source) const
{
    // The glossary steers the recognizer only; the translator never sees it.
    if (!m_engines.makeTranscriber)
        return nullptr;
    return m_engines.makeTranscriber(source, m_settings->glossary());
}

std::shared_ptr<Translator> AppCoordinator::makeTranslator(const QString& source,
                                                           const QString& target) const
{
    if (!m_engines.makeTranslator)
        return nullptr;
    return m_engines.makeTranslator(source, target);
}

std::shared_ptr<AudioSource> AppCoordinator::makeAudioSource()
{
    if (!m_engines.makeAudioSource)
        return nullptr;
    auto capture = m_engines.makeAudioSource();
    if (capture)
        capture->setStatusHandler(captureStatusHandler(capture));
    return capture;
}

void AppCoordinator::startPumps(const SessionToken& token)
{
    // The pumps refer to the coordinator only while their token has not
    // expired, which it does before the coordinator goes.
    m_eventTask = TranscriptEventPump::start(m_transcriber->events(),
                                             [this, token](const TranscriptEvent& event) {
                                                 if (!isCurrent(token))
                                                     return false;
                                                 handleEvent(event, sentenceQueueOf(token));
                                                 return true;
                                             });
    m_tickTask = SilenceTicker::start([this, token] {
        if (!isCurrent(token))
            return false;
        handleTick(sentenceQueueOf(token));
        return true;
    });
}

void AppCoordinator::handleEvent(const TranscriptEvent& event,
                                 const std::shared_ptr<SentenceQueue>& queue)
{
    if (event.kind == TranscriptEvent::Kind::Failed) {
        handleRecognizerFailure(m_session, event.text);
        return;
    }
    const QList<Sentence> sentences = m_segmenter.ingest(event, m_clock.elapsed());
    updatePendingSource();
    handOver(sentences, queue);
}

void AppCoordinator::handleTick(const std::shared_ptr<SentenceQueue>& queue)
{
    const double now = m_clock.elapsed();
    if (!m_segmenter.isSilent(now))
        return;
    const QList<Sentence> sentences = m_segmenter.flush(now);
    if (!sentences.isEmpty()) {
        handOver(sentences, queue);
        updatePendingSource();
    }
}

QCoro::Task<> AppCoordinator::handleRecognizerFailure(SessionToken token, QString description)
{
    // One breakdown is handled at a time; the engine that failed says no more.
    if (!isLive(token) || !m_transcriber || m_switchingEngine)
        co_return;
    // The utterance ends with the engine: what it heard so far becomes a line.
    handOver(m_segmenter.flush(m_clock.elapsed()), sentenceQueueOf(token));
    updatePendingSource();
    const QString notice = tr("识别中断：") + description;
    m_statusLine->set(StatusLine::Notice::RecognitionError, notice);
    const bool wasPaused = m_state.kind() == StateKind::Paused;
    const State switching = State::preparing(tr("识别出错，正在换用下一个识别引擎…"));
    if (!wasPaused)
        setState(switching);
    const std::shared_ptr<Transcriber> transcriber = m_transcriber;
    m_switchingEngine = true;
    const bool goesOn = co_await transcriber->continueWithNextEngine();
    if (!isLive(token) || transcriber != m_transcriber)
        co_return;
    m_switchingEngine = false;
    if (!goesOn) {
        // The failure says it once.
        m_statusLine->clear(StatusLine::Notice::RecognitionError);
        co_await fail(notice, notice);
        co_return;
    }
    Log::info(Log::session(), "识别引擎已换用，会话继续");
    if (m_state == switching)
        setState(m_capture ? State::running() : State::paused());
}

void AppCoordinator::handOver(const QList<Sentence>& sentences,
                              const std::shared_ptr<SentenceQueue>& queue)
{
    // The line exists before its translation is asked for; without a queue none is.
    for (const Sentence& sentence : sentences) {
        m_store->append(sentence, bool(queue));
        if (queue)
            queue->push(sentence);
    }
}

void AppCoordinator::updatePendingSource()
{
    m_store->setPendingSource(m_segmenter.pendingText());
}

QCoro::Task<> AppCoordinator::startCapture(std::shared_ptr<AudioSource> capture,
                                           std::shared_ptr<Transcriber> transcriber,
                                           AudioSource::FailureHandler onFailure)
{
    if (!capture)
        throw PlatformError(tr("找不到可采集的音频输出设备。"));
    const std::optional<AudioFormat> format = transcriber->inputFormat();
    // The audio thread reaches the recognizer only while it still exists.
    auto onBuffer = [weak = std::weak_ptr<Transcriber>(transcriber)](const PcmBuffer& buffer) {
        if (auto recognizer = weak.lock())
            recognizer->append(buffer);
    };
    co_await capture->start(format, std::move(onBuffer), std::move(onFailure));
}

AudioSource::FailureHandler AppCoordinator::captureFailureHandler(const SessionToken& token,
                                                                  bool resumed)
{
    // Any thread, maybe under the capture's lock: only hand the error over to
    // the main thread, where the coordinator may be gone by then.
    return [this, token, resumed](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, token, resumed, error] {
                if (isCurrent(token))
                    handleCaptureFailure(token, errorDescription(error), resumed);
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<> AppCoordinator::handleCaptureFailure(SessionToken token, QString description,
                                                   bool resumed)
{
    // A failure reported by the capture of a stopped or replaced session
    // changes nothing; later reports of the same breakdown find it ended.
    if (!isLive(token))
        co_return;
    if (resumed) {
        setState(State::failed(description));
        co_return;
    }
    co_await fail(description, tr("音频采集中断：") + description);
}

AudioSource::StatusHandler
AppCoordinator::captureStatusHandler(const std::shared_ptr<AudioSource>& capture)
{
    // Any thread: only hand the status over to the main thread.
    QPointer<AppCoordinator> self(this);
    return [self, source = std::weak_ptr<AudioSource>(capture)](AudioSource::Status status) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, source, status] {
                if (self)
                    self->handleCaptureStatus(source, status);
            },
            Qt::QueuedConnection);
    };
}

void AppCoordinator::handleCaptureStatus(const std::weak_ptr<AudioSource>& source,
                                         AudioSource::Status status)
{
    // A capture paused, stopped or replaced meanwhile changes nothing.
    const auto capture = source.lock();
    if (!capture || capture != m_capture)
        return;
    if (status == AudioSource::Status::WaitingForSoundServer) {
        if (m_state.kind() != StateKind::Running)
            return;
        setState(State::waiting(waitingForSoundServerMessage()));
        return;
    }
    if (m_state.kind() == StateKind::Waiting)
        enterRunning();
}
