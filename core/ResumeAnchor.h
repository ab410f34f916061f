#pragma once

#include <QObject>

// Lives on the thread where awaiting coroutines resume: their resumptions are
// posted to it, so they run through that thread's event loop.
class ResumeAnchor : public QObject
{
    Q_OBJECT
};
