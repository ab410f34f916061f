#include "shell/DisplayPlatform.h"

namespace DisplayPlatform {

namespace {

bool has(const QProcessEnvironment& environment, const char* name)
{
    return !environment.value(QString::fromLatin1(name)).isEmpty();
}

} // namespace

bool isWaylandSession(const QProcessEnvironment& environment)
{
    return has(environment, "WAYLAND_DISPLAY") ||
           environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
}

QByteArray choose(const QProcessEnvironment& environment)
{
    if (has(environment, "QT_QPA_PLATFORM") || !isWaylandSession(environment))
        return {};
    if (has(environment, "DISPLAY"))
        return QByteArrayLiteral("xcb");
    return has(environment, "WAYLAND_DISPLAY") ? QByteArrayLiteral("wayland") : QByteArray();
}

void applyBeforeApplication()
{
    const QByteArray platform = choose(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace DisplayPlatform
