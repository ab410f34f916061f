#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

// What a user does on the private desktop the real application runs on: its
// windows seen through xdotool, key presses, speech played into the output.
namespace TestDesktop {

// The visible windows whose name is exactly title.
inline int visibleWindows(const QString& title)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .size();
}

inline bool waitForWindows(const QString& title, int count)
{
    return QTest::qWaitFor([&] { return visibleWindows(title) == count; }, 10000);
}

inline void pressKey(const QString& keys)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
}

// The visible windows of the process pid.
inline int windowsOf(qint64 pid)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                   QStringLiteral("--pid"), QString::number(pid)});
    xdotool.waitForFinished(5000);
    return QString::fromUtf8(xdotool.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .size();
}

// Right-clicks the tray icon, which the tray host keeps in the top right corner,
// and returns once the menu of the application (process pid) is up.
inline void openTrayMenu(qint64 pid)
{
    const int before = windowsOf(pid);
    QProcess geometry;
    geometry.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    geometry.waitForFinished(5000);
    const int width =
        QString::fromUtf8(geometry.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).toInt();
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(width - 12),
                       QStringLiteral("12"), QStringLiteral("click"), QStringLiteral("3")});
    QVERIFY(QTest::qWaitFor([&] { return windowsOf(pid) > before; }, 10000));
}

// Plays a spoken sentence into the default output, as a call would.
inline void playSpeech(const QString& folder, const QString& text)
{
    const QString wav = folder + QStringLiteral("/speech.wav");
    QCOMPARE(QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, text}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("paplay"), {wav}), 0);
}

} // namespace TestDesktop
