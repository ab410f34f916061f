#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Sends this process's standard error (where the log goes) into a file while
// it lives, so that a test can read what the log wrote.
class StderrCapture
{
public:
    StderrCapture()
    {
        if (!m_file.open())
            qFatal("cannot open a temporary file");
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { stop(); }

    // What was written so far; capturing goes on, so a test can wait for a line.
    QString textSoFar()
    {
        std::fflush(stderr);
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

    // Stops capturing and returns everything written; later calls return the same.
    QString text()
    {
        stop();
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void stop()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
