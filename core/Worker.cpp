#include "core/Worker.h"

#include "core/TolkaraError.h"

#include <QTimer>

#include <algorithm>

Worker::Worker(const QString& name, std::exception_ptr stoppedError)
    : m_stoppedError(stoppedError ? std::move(stoppedError)
                                  : std::make_exception_ptr(
                                        PlatformError(QStringLiteral("后台任务已停止。")))),
      m_context(new QObject)
{
    m_thread.setObjectName(name);
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

Worker::~Worker()
{
    stop();
}

void Worker::post(Job job)
{
    dispatch(std::move(job), [] {});
}

void Worker::postAt(Clock::time_point due, Job job)
{
    // The timer is set on the worker, whose event loop runs it; the caller's
    // thread may have none.
    post([this, due, job = std::move(job)]() mutable {
        const auto delay =
            std::max(std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()),
                     std::chrono::milliseconds(0));
        QTimer::singleShot(delay, Qt::PreciseTimer, m_context, [this, job = std::move(job)] {
            if (!m_stopping)
                job();
        });
    });
}

void Worker::stop()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_stopping.exchange(true)) {
            // Queued behind every job posted so far, which then see the stop
            // and are dropped; nothing can be posted after it.
            QObject* context = m_context;
            QMetaObject::invokeMethod(
                context,
                [context] {
                    context->deleteLater();
                    QThread::currentThread()->quit();
                },
                Qt::QueuedConnection);
        }
    }
    if (QThread::currentThread() != &m_thread)
        m_thread.wait();
}

void Worker::dispatch(Job job, Job dropped)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_stopping) {
            QMetaObject::invokeMethod(
                m_context,
                [this, job = std::move(job), dropped = std::move(dropped)] {
                    if (m_stopping)
                        dropped();
                    else
                        job();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    dropped();
}
