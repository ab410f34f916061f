#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

// Sends this process's standard error into a file for as long as it lives,
// so that a test can read what the log wrote.
class StderrCapture
{
public:
    StderrCapture()
    {
        file.open();
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    QString text()
    {
        std::fflush(stderr);
        file.seek(0);
        return QString::fromUtf8(file.readAll());
    }

private:
    QTemporaryFile file;
    int saved = -1;
};
