#include "ui/WindowPlacement.h"

#include <QGuiApplication>

bool WindowPlacement::clientsMayPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
