#include "text/StreamingText.h"

#include "text/Graphemes.h"
#include "text/RevealStep.h"

StreamingText::StreamingText(QObject* parent) : QObject(parent), m_boundaries{0}
{
    m_timer.setInterval(RevealStep::tickMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &StreamingText::step);
}

void StreamingText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_boundaries = Graphemes::boundaries(m_text);
    restart();
    emit textChanged();
}

void StreamingText::setPace(double pace)
{
    if (m_pace == pace)
        return;
    m_pace = pace;
    emit paceChanged();
}

QString StreamingText::shownText() const
{
    return m_text.left(m_boundaries.at(std::min(m_revealed, length())));
}

void StreamingText::step()
{
    setProgress(RevealStep::next(m_progress, length(), m_pace));
    if (m_progress >= length() && m_timer.isActive()) {
        m_timer.stop();
        emit revealingChanged();
    }
}

// A new text carries the progress over, capped to its length, and takes its
// first step at once; the timer does the rest.
void StreamingText::restart()
{
    const bool wasRevealing = m_timer.isActive();
    m_timer.stop();
    setProgress(std::min(m_progress, double(length())));
    if (m_progress < length()) {
        step();
        if (m_progress < length())
            m_timer.start();
    }
    if (m_timer.isActive() != wasRevealing)
        emit revealingChanged();
}

void StreamingText::setProgress(double progress)
{
    if (m_progress != progress) {
        m_progress = progress;
        emit progressChanged();
    }
    const int revealed = int(m_progress);
    if (m_revealed != revealed) {
        m_revealed = revealed;
        emit revealedChanged();
    }
}

int StreamingText::length() const
{
    return int(m_boundaries.size() - 1);
}
