#pragma once

#include "text/DisplayMode.h"

#include <QObject>

// The display modes as QML reads them: QML sees only enumerators that begin
// with a capital letter, so the views compare with these instead.
class DisplayModes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int sourceOnly READ sourceOnly CONSTANT)
    Q_PROPERTY(int translationOnly READ translationOnly CONSTANT)
    Q_PROPERTY(int bilingual READ bilingual CONSTANT)

public:
    using QObject::QObject;

    static int sourceOnly() { return DisplayMode::sourceOnly; }
    static int translationOnly() { return DisplayMode::translationOnly; }
    static int bilingual() { return DisplayMode::bilingual; }
};
