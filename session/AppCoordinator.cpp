#include "session/AppCoordinator.h"

#include "core/InvalidatableTranslator.h"
#include "core/Log.h"
#include "core/PassthroughTranslator.h"
#include "core/TranscriberError.h"
#include "core/TranslatorError.h"
#include "session/SilenceTicker.h"
#include "session/TranscriptEventPump.h"
#include "text/AppSettings.h"
#include "text/CaptionStore.h"
#include "text/SessionArchive.h"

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
QCoro::Task<> prepareRecognizer(std::shared_ptr<Transcriber> transcriber)
{
    if (!transcriber)
        throw TranscriberError::notAvailableOnThisDevice();
    co_await transcriber->prepare();
}

QCoro::Task<> prepareTranslator(std::shared_ptr<Translator> translator)
{
    if (!translator)
        throw TranslatorError::notPrepared();
    co_await translator->prepare();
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

QString AppCoordinator::preparingTranslatorMessage()
{
    return tr("准备翻译语言包…");
}

QString AppCoordinator::missingAudioAccessMessage()
{
    return tr("连不上系统声音服务（PulseAudio / PipeWire）");
}

AppCoordinator::AppCoordinator(AppSettings& settings, QObject* parent)
    : QObject(parent), m_settings(&settings), m_store(new CaptionStore(this))
{}

AppCoordinator::~AppCoordinator()
{
    // Waiting pumps wake up, find their session gone and end.
    ++m_session;
    for (auto* task : {&m_eventTask, &m_tickTask, &m_translationTask})
        if (*task)
            (*task)->cancel();
}

AppCoordinator& AppCoordinator::shared()
{
    // Never destroyed: it lives until the process ends.
    static AppCoordinator* const coordinator = new AppCoordinator(AppSettings::shared());
    return *coordinator;
}

void AppCoordinator::setEngineFactory(SessionEngineFactory factory)
{
    m_engines = std::move(factory);
}

void AppCoordinator::setPanelPresenter(PanelPresenter* panel)
{
    m_panel = panel;
}

void AppCoordinator::setOnboardingPresenter(OnboardingPresenter* onboarding)
{
    m_onboarding = onboarding;
}

void AppCoordinator::setAudioAccessCheck(AudioAccessCheck* check)
{
    m_audioAccess = check;
}

void AppCoordinator::setSessionClock(SessionClock clock)
{
    m_clock = std::move(clock);
}

bool AppCoordinator::isSessionActive() const
{
    const StateKind kind = m_state.kind();
    return kind == StateKind::Preparing || kind == StateKind::Running || kind == StateKind::Paused;
}

void AppCoordinator::toggle()
{
    switch (m_state.kind()) {
    case StateKind::Idle:
    case StateKind::Failed:
        start();
        break;
    case StateKind::Preparing:
        break;
    case StateKind::Running:
        pause();
        break;
    case StateKind::Paused:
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
    QPointer<AppCoordinator> self(this);
    const quint64 session = ++m_session;

    // A failure on the resume path leaves the old session's recognizer and
    // pumps in place; they must not outlive it into the new one.
    if (hasSessionLeftovers()) {
        co_await teardown();
        if (!isCurrent(self, session))
            co_return;
    }

    if (!hasAccess()) {
        setState(State::failed(missingAudioAccessMessage()));
        if (m_onboarding)
            m_onboarding->show();
        co_return;
    }

    beginSession();

    auto transcriber = makeTranscriber();
    const Outcome prepared = co_await outcomeOf(prepareRecognizer(transcriber));
    if (!isCurrent(self, session)) {
        if (transcriber)
            co_await transcriber->finish();
        co_return;
    }
    if (prepared.failure) {
        const QString description = errorDescription(prepared.failure);
        setState(State::failed(description));
        m_store->setStatusMessage(description);
        co_return;
    }
    m_transcriber = transcriber;
    setState(State::preparing(preparingTranslatorMessage()));

    auto translator = makeTranslator();
    const Outcome translatorPrepared = co_await outcomeOf(prepareTranslator(translator));
    if (!isCurrent(self, session)) {
        if (auto invalidatable = std::dynamic_pointer_cast<InvalidatableTranslator>(translator))
            invalidatable->invalidate();
        co_return;
    }
    if (!translatorPrepared.failure) {
        m_translator = translator;
        m_usesRealTranslator = true;
        m_store->clearStatusMessage();
    } else {
        m_translator = std::make_shared<PassthroughTranslator>();
        m_usesRealTranslator = false;
        m_store->setStatusMessage(fallbackNotice(translatorPrepared.failure));
        Log::error(Log::translate(), "翻译引擎降级: %s",
                   errorDescription(translatorPrepared.failure));
    }

    startTranslationPump();
    startEventPump(transcriber);
    startTicker();

    const Outcome started = co_await outcomeOf(transcriber->start());
    if (!isCurrent(self, session))
        co_return;
    if (started.failure) {
        setState(State::failed(errorDescription(started.failure)));
        co_await teardown();
        co_return;
    }

    auto capture = makeAudioSource();
    const Outcome captureStarted = co_await outcomeOf(
        startCapture(capture, transcriber, captureFailureHandler(session, false)));
    if (!isCurrent(self, session)) {
        if (!captureStarted.failure)
            co_await capture->stop();
        co_return;
    }
    if (captureStarted.failure) {
        const QString description = errorDescription(captureStarted.failure);
        setState(State::failed(description));
        m_store->setStatusMessage(description);
        co_await teardown();
        co_return;
    }
    m_capture = capture;
    setState(State::running());
    m_store->setRunning(true);
    Log::info(Log::session(), "会话已开始");
}

void AppCoordinator::pause()
{
    if (m_state.kind() != StateKind::Running)
        return;
    auto capture = std::exchange(m_capture, nullptr);
    setState(State::paused());
    m_store->setRunning(false);
    if (capture)
        stopCapture(std::move(capture));
}

QCoro::Task<> AppCoordinator::resume()
{
    if (m_state.kind() != StateKind::Paused || !m_transcriber)
        co_return;
    QPointer<AppCoordinator> self(this);
    const quint64 session = m_session;

    auto capture = makeAudioSource();
    const Outcome captureStarted = co_await outcomeOf(
        startCapture(capture, m_transcriber, captureFailureHandler(session, true)));
    // A stop, or another resume, may have come first.
    if (!isCurrent(self, session) || m_state.kind() != StateKind::Paused || m_capture) {
        if (!captureStarted.failure)
            co_await capture->stop();
        co_return;
    }
    if (captureStarted.failure) {
        setState(State::failed(errorDescription(captureStarted.failure)));
        co_return;
    }
    m_capture = capture;
    setState(State::running());
    m_store->setRunning(true);
}

QCoro::Task<> AppCoordinator::stop()
{
    if (!isSessionActive() || m_endedSession == m_session)
        co_return;
    QPointer<AppCoordinator> self(this);
    const quint64 session = m_session;
    // A start() still awaiting an engine finds this and gives up.
    m_endedSession = session;

    handOver(m_segmenter.flush(m_clock.elapsed()), m_sentenceQueue);
    m_store->setPendingSource(QString());

    co_await teardown();
    if (!self || m_session != session)
        co_return;

    // The recognizer's last events, settled while it finished, may have left
    // unterminated text behind; it becomes a line rather than being lost. The
    // queue is closed by now, so it stays untranslated.
    handOver(m_segmenter.flush(m_clock.elapsed()), nullptr);
    m_store->setPendingSource(QString());

    setState(State::idle());
    m_store->setRunning(false);
    if (m_settings->saveTranscripts() && m_store->lineCount() > 0) {
        const QDateTime startedAt =
            m_store->sessionStartedAt().isValid() ? m_store->sessionStartedAt() : m_clock.now();
        SessionArchive::save(m_store->markdown(), startedAt);
    }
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
    m_usesRealTranslator = false;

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
    if (auto invalidatable = std::dynamic_pointer_cast<InvalidatableTranslator>(translator))
        invalidatable->invalidate();
}

void AppCoordinator::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

bool AppCoordinator::hasAccess() const
{
    return m_audioAccess && m_audioAccess->hasAudioAccess();
}

bool AppCoordinator::hasSessionLeftovers() const
{
    return m_capture || m_transcriber || m_translator || m_eventTask || m_tickTask ||
           m_translationTask || m_sentenceQueue;
}

bool AppCoordinator::isCurrent(const QPointer<AppCoordinator>& self, quint64 session)
{
    return self && self->m_session == session && self->m_endedSession != session;
}

void AppCoordinator::beginSession()
{
    setState(State::preparing(preparingRecognizerMessage()));
    m_clock.restart();
    m_store->startSession(m_clock.sessionStart());
    m_store->setRunning(false);
    m_store->clearStatusMessage();
    m_segmenter = Segmenter(sessionSegmenterConfiguration());
    if (m_panel)
        m_panel->show();
}

std::shared_ptr<Transcriber> AppCoordinator::makeTranscriber() const
{
    // The glossary steers the recognizer only; the translator never sees it.
    if (!m_engines.makeTranscriber)
        return nullptr;
    return m_engines.makeTranscriber(m_settings->sourceLanguage(), m_settings->glossary());
}

std::shared_ptr<Translator> AppCoordinator::makeTranslator() const
{
    if (!m_engines.makeTranslator)
        return nullptr;
    return m_engines.makeTranslator(m_settings->sourceLanguage(), m_settings->targetLanguage());
}

std::shared_ptr<AudioSource> AppCoordinator::makeAudioSource() const
{
    if (!m_engines.makeAudioSource)
        return nullptr;
    return m_engines.makeAudioSource();
}

QString AppCoordinator::fallbackNotice(const std::exception_ptr& failure) const
{
    QString notice = tr("只显示原文：") + errorDescription(failure);
    if (const auto suggestion = errorRecoverySuggestion(failure))
        notice += QLatin1Char('\n') + *suggestion;
    return notice;
}

void AppCoordinator::startTranslationPump()
{
    m_sentenceQueue = std::make_shared<SentenceQueue>();
    QPointer<AppCoordinator> self(this);
    const quint64 session = m_session;
    m_translationTask = TranslationPump::start(
        m_sentenceQueue, m_usesRealTranslator ? m_translator : nullptr,
        [self, session]() -> CaptionStore* {
            return self && self->m_session == session ? self->m_store : nullptr;
        });
}

void AppCoordinator::startEventPump(const std::shared_ptr<Transcriber>& transcriber)
{
    QPointer<AppCoordinator> self(this);
    m_eventTask = TranscriptEventPump::start(
        transcriber->events(),
        [self, session = m_session, queue = m_sentenceQueue](const TranscriptEvent& event) {
            return self && self->handleEvent(session, event, queue);
        });
}

void AppCoordinator::startTicker()
{
    QPointer<AppCoordinator> self(this);
    m_tickTask = SilenceTicker::start([self, session = m_session, queue = m_sentenceQueue] {
        return self && self->handleTick(session, queue);
    });
}

bool AppCoordinator::handleEvent(quint64 session, const TranscriptEvent& event,
                                 const std::shared_ptr<SentenceQueue>& queue)
{
    if (m_session != session)
        return false;
    if (event.kind == TranscriptEvent::Kind::Failed) {
        // The recognizer decides whether more events follow; the session goes on.
        m_store->setStatusMessage(tr("识别中断：") + event.text);
        return true;
    }
    const QList<Sentence> sentences = m_segmenter.ingest(event, m_clock.elapsed());
    updatePendingSource();
    handOver(sentences, queue);
    return true;
}

bool AppCoordinator::handleTick(quint64 session, const std::shared_ptr<SentenceQueue>& queue)
{
    if (m_session != session)
        return false;
    const double now = m_clock.elapsed();
    if (!m_segmenter.isSilent(now))
        return true;
    const QList<Sentence> sentences = m_segmenter.flush(now);
    if (!sentences.isEmpty()) {
        handOver(sentences, queue);
        updatePendingSource();
    }
    return true;
}

void AppCoordinator::handOver(const QList<Sentence>& sentences,
                              const std::shared_ptr<SentenceQueue>& queue)
{
    // The line exists before its translation is asked for.
    for (const Sentence& sentence : sentences) {
        m_store->append(sentence);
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
    const std::optional<AudioFormat> format = co_await transcriber->inputFormat();
    // The audio thread reaches the recognizer only while it still exists.
    auto onBuffer = [weak = std::weak_ptr<Transcriber>(transcriber)](const PcmBuffer& buffer) {
        if (auto recognizer = weak.lock())
            recognizer->append(buffer);
    };
    co_await capture->start(format, std::move(onBuffer), std::move(onFailure));
}

AudioSource::FailureHandler AppCoordinator::captureFailureHandler(quint64 session, bool resumed)
{
    // Any thread, maybe under the capture's lock: only hand the error over to
    // the main thread, where the coordinator may be gone by then.
    QPointer<AppCoordinator> self(this);
    return [self, session, resumed](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, session, resumed, error] {
                if (self)
                    self->handleCaptureFailure(session, errorDescription(error), resumed);
            },
            Qt::QueuedConnection);
    };
}

QCoro::Task<> AppCoordinator::handleCaptureFailure(quint64 session, QString description,
                                                   bool resumed)
{
    // A failure reported by the capture of a stopped or replaced session
    // changes nothing.
    if (!isCurrent(QPointer<AppCoordinator>(this), session))
        co_return;
    if (resumed) {
        setState(State::failed(description));
        co_return;
    }
    m_store->setStatusMessage(tr("音频采集中断：") + description);
    setState(State::failed(description));
    // A start() still awaiting this capture must not go on to running; later
    // reports of the same breakdown would find nothing left to release.
    m_endedSession = session;
    co_await teardown();
}
