#pragma once

#include <QObject>

// The consumer thread's anchor of an AsyncStream: resumptions are posted to it.
class AsyncStreamAnchor : public QObject
{
    Q_OBJECT
};
