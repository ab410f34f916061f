#include "tests/support/NextFrame.h"
#include "tests/ui/PanelFixture.h"

#include "ui/X11PanelState.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QRasterWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// Runs an X11 tool of the test machine and returns what it printed.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        qWarning() << program << arguments << process.readAllStandardError();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString xprop(const QWindow* window, const QStringList& properties)
{
    return run(QStringLiteral("xprop"),
               QStringList{QStringLiteral("-id"), QString::number(window->winId())} + properties);
}

// Drags with the real pointer: press at from, move in steps by delta, release.
void drag(QPoint from, QPoint delta)
{
    const auto at = [](QPoint p) {
        return QStringList{QStringLiteral("mousemove"), QString::number(p.x()),
                           QString::number(p.y())};
    };
    QStringList script = at(from) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= 4; ++step)
        script += at(from + delta * step / 4) + QStringList{QStringLiteral("sleep"), "0.05"};
    script += QStringList{QStringLiteral("mouseup"), QStringLiteral("1")};
    run(QStringLiteral("xdotool"), script);
}

void clickAt(QPoint point)
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void hover(QPoint point)
{
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

QString textOf(const QQuickItem* item)
{
    return item->property("text").toString();
}

bool tooltipShown(const PanelFixture& f, const QString& text)
{
    for (QQuickItem* item : PanelFixture::itemsIn(f.window()->contentItem(), QString()))
        if (item->property("text").toString() == text && item->isVisible() && item->height() > 0)
            return true;
    return false;
}

QPoint onScreen(const PanelFixture& f, const QString& objectName)
{
    return f.window()->mapToGlobal(PanelFixture::frameOf(f.item(objectName)).center());
}

// A plain window that counts the presses it gets.
class ClickTarget : public QRasterWindow
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override {}
};

// A target in the screen's bottom left corner, clear of the panel, clicked
// after the pointer input under test. The server sends this client its pointer
// events in order: once the marker has its press, every earlier one has been
// handled, and a window move they asked for is answered by the round trip that
// follows.
class InputMarker : public ClickTarget
{
public:
    InputMarker()
    {
        setGeometry(0, 775, 100, 100);
        show();
    }

    void awaitEarlierInput()
    {
        QVERIFY(QTest::qWaitForWindowExposed(this));
        const int before = presses;
        clickAt(geometry().center());
        QTRY_COMPARE(presses, before + 1);
        QGuiApplication::sync();
    }
};

} // namespace

// The caption panel's window on a real X server of 1440 x 875.
class PanelWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstShowUsesTheDefaultFrame();
    void savedFrame_data();
    void savedFrame();
    void showTwiceMakesOneWindow();
    void hintsForTheWindowManager();
    void clickThroughBeforeShowMakesNoWindow();
    void showingThePanelWritesNothing_data();
    void showingThePanelWritesNothing();
    void toggleHidesAndShowsAtTheLastFrame();
    void clickThroughPassesClicksBeneath();
    void draggingTheCaptionsMovesTheWindow();
    void dragThatStartsOnAButtonDoesNotMove();
    void hoveringAButtonShowsItsTooltip();
    void hoveringACutRoundShowsAllOfIt();
    void resizingFromAnEdge_data();
    void resizingFromAnEdge();
    void frameSurvivesARestart();
    void unreadableSettingsFileIsLeftAlone();
};

void PanelWindowTest::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1440, 875));
}

void PanelWindowTest::firstShowUsesTheDefaultFrame()
{
    PanelFixture f;
    QVERIFY(!f.controller->hasPanel());
    f.show();
    QCOMPARE(f.window()->geometry(), QRect(330, 12, 780, 240));
    QCOMPARE(f.window()->minimumSize(), QSize(360, 90));
    QCOMPARE(CaptionPanelController::defaultFrame(nullptr), QRect(100, 100, 780, 240));
}

void PanelWindowTest::savedFrame_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("expected");

    QTest::newRow("too narrow") << QRect(50, 300, 300, 200) << QRect(330, 12, 780, 240);
    QTest::newRow("minimum width") << QRect(50, 300, 360, 200) << QRect(50, 300, 360, 200);
    QTest::newRow("any height and place") << QRect(900, 700, 500, 95) << QRect(900, 700, 500, 95);
}

void PanelWindowTest::savedFrame()
{
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tolkara.conf"));
    QSettings(file, QSettings::NativeFormat).setValue("CaptionPanelFrame", saved);
    PanelFixture f(file);
    f.show();
    QCOMPARE(f.window()->geometry(), expected);
}

void PanelWindowTest::showTwiceMakesOneWindow()
{
    PanelFixture f;
    f.show();
    const WId first = f.window()->winId();
    f.settings->setClickThrough(true);
    f.controller->show();
    QCOMPARE(f.window()->winId(), first);
    QVERIFY(f.window()->flags() & Qt::WindowTransparentForInput);
    int panels = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        panels += window->isVisible();
    QCOMPARE(panels, 1);
    const QStringList mapped =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "tolkara-captions"})
            .split('\n', Qt::SkipEmptyParts);
    QCOMPARE(mapped, QStringList{QString::number(first)});
}

void PanelWindowTest::hintsForTheWindowManager()
{
    PanelFixture f;
    f.show();
    // Hidden and shown again: the hints are given again for the new mapping.
    f.controller->hide();
    QTRY_VERIFY(!f.window()->isVisible());
    f.show();

    const QString state = xprop(f.window(), {QStringLiteral("_NET_WM_STATE")});
    for (const char* atom : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                             "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        QVERIFY2(state.contains(QLatin1String(atom)), qPrintable(state));
    QCOMPARE(xprop(f.window(), {QStringLiteral("_NET_WM_DESKTOP")}).trimmed(),
             QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295"));
    QCOMPARE(xprop(f.window(), {QStringLiteral("WM_CLASS")}).trimmed(),
             QStringLiteral("WM_CLASS(STRING) = \"tolkara-captions\", \"tolkara-captions\""));
    // Never takes the keyboard focus, and has no window-manager decoration.
    const QString hints = xprop(f.window(), {QStringLiteral("WM_HINTS")});
    QVERIFY2(hints.contains(QLatin1String("input or input focus: False")), qPrintable(hints));
    const Qt::WindowFlags flags = f.window()->flags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(QGuiApplication::focusWindow() != f.window());
}

void PanelWindowTest::clickThroughBeforeShowMakesNoWindow()
{
    PanelFixture f;
    f.settings->setClickThrough(true);
    QVERIFY(!f.controller->hasPanel());
    QVERIFY(!f.controller->isVisible());
    // The settings take effect when the panel is first shown.
    f.show();
    QVERIFY(f.window()->flags() & Qt::WindowTransparentForInput);
}

void PanelWindowTest::showingThePanelWritesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no frame saved") << QByteArray("; tuned by hand\n[General]\nfontSize=20\n");
    QTest::newRow("frame saved") << QByteArray(
        "; tuned by hand\n[General]\nCaptionPanelFrame=@Rect(50 300 500 200)\n");
}

// A panel the user never moved leaves the settings file as the user wrote it,
// through showing, hiding and the end of the application.
void PanelWindowTest::showingThePanelWritesNothing()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tolkara.conf"));
    const auto contentOf = [](const QString& path) {
        QFile disk(path);
        return disk.open(QIODevice::ReadOnly) ? disk.readAll() : QByteArray();
    };
    {
        QFile disk(file);
        QVERIFY(disk.open(QIODevice::WriteOnly));
        disk.write(content);
    }
    {
        PanelFixture f(file);
        f.show();
        f.controller->hide();
        QTRY_VERIFY(!f.window()->isVisible());
        f.show();
        // The window system answers the show before the next frame is drawn.
        QVERIFY(nextFrame(f.window()));
    }
    QCOMPARE(contentOf(file), content);
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".unreadable")));
}

void PanelWindowTest::toggleHidesAndShowsAtTheLastFrame()
{
    PanelFixture f;
    QSignalSpy visible(f.controller.get(), &CaptionPanelController::visibleChanged);
    f.controller->toggle();
    QTRY_VERIFY(f.controller->isVisible());
    f.window()->setGeometry(400, 500, 600, 150);
    QTRY_COMPARE(f.window()->geometry(), QRect(400, 500, 600, 150));

    f.controller->toggle();
    QTRY_VERIFY(!f.controller->isVisible());
    QVERIFY(f.controller->hasPanel());
    f.settings->setClickThrough(true);
    f.controller->toggle();
    QTRY_VERIFY(f.controller->isVisible());
    QCOMPARE(f.window()->geometry(), QRect(400, 500, 600, 150));
    QVERIFY(f.window()->flags() & Qt::WindowTransparentForInput);
    QCOMPARE(visible.count(), 3);
}

void PanelWindowTest::clickThroughPassesClicksBeneath()
{
    ClickTarget beneath;
    beneath.setGeometry(200, 0, 1000, 400);
    beneath.show();
    QVERIFY(QTest::qWaitForWindowExposed(&beneath));

    PanelFixture f;
    f.addLine(QStringLiteral("Hello there."), 0);
    f.show();
    const WId id = f.window()->winId();
    const QPoint captions = onScreen(f, QStringLiteral("captionArea"));
    InputMarker marker;

    clickAt(captions);
    marker.awaitEarlierInput();
    QCOMPARE(beneath.presses, 0);
    // Clicked, the panel still does not take the focus.
    QVERIFY(QGuiApplication::focusWindow() != f.window());

    f.settings->setClickThrough(true);
    QCOMPARE(f.window()->winId(), id);
    clickAt(captions);
    QTRY_COMPARE(beneath.presses, 1);

    // Switched off again, the panel takes the clicks once more.
    f.settings->setClickThrough(false);
    QCOMPARE(f.window()->winId(), id);
    clickAt(captions);
    marker.awaitEarlierInput();
    QCOMPARE(beneath.presses, 1);
}

void PanelWindowTest::draggingTheCaptionsMovesTheWindow()
{
    PanelFixture f;
    f.addLine(QStringLiteral("Drag me."), 0);
    f.show();
    const QPoint start = f.window()->position();
    const QPoint grab = onScreen(f, QStringLiteral("captionArea"));

    drag(grab, QPoint(-123, 217));
    QTRY_COMPARE(f.window()->position(), start + QPoint(-123, 217));

    // A second drag starts from wherever it is grabbed now.
    drag(grab + QPoint(-123, 217) + QPoint(40, -10), QPoint(61, -35));
    QTRY_COMPARE(f.window()->position(), start + QPoint(-123 + 61, 217 - 35));

    // Moving the pointer without a button does nothing.
    const QPoint settled = f.window()->position();
    InputMarker marker;
    run(QStringLiteral("xdotool"), {"mousemove", "--sync", "700", "600"});
    marker.awaitEarlierInput();
    QCOMPARE(f.window()->position(), settled);
}

void PanelWindowTest::dragThatStartsOnAButtonDoesNotMove()
{
    PanelFixture f;
    f.show();
    const QPoint start = f.window()->position();
    InputMarker marker;
    drag(onScreen(f, QStringLiteral("settingsButton")), QPoint(80, 80));
    marker.awaitEarlierInput();
    QCOMPARE(f.window()->position(), start);
}

void PanelWindowTest::hoveringAButtonShowsItsTooltip()
{
    PanelFixture f;
    f.show();
    // The panel never has the focus; hovering still reaches it.
    hover(onScreen(f, QStringLiteral("memoButton")));
    QTRY_VERIFY_WITH_TIMEOUT(tooltipShown(f, QStringLiteral("问题备忘录")), 3000);
    QVERIFY(QGuiApplication::focusWindow() != f.window());
}

void PanelWindowTest::hoveringACutRoundShowsAllOfIt()
{
    PanelFixture f;
    const QStringList sources{QStringLiteral("Why do you want to work here?"),
                              QStringLiteral("Our team builds tools for data engineers."),
                              QStringLiteral("We value people who communicate clearly.")};
    const QStringList translations{QStringLiteral("你为什么想来这里工作？"),
                                   QStringLiteral("我们团队为数据工程师开发工具。"),
                                   QStringLiteral("我们看重沟通清楚的人。")};
    for (int i = 0; i < 3; ++i)
        f.addLine(sources[i], 10 + 2.5 * i, translations[i]);
    f.show();
    f.window()->resize(CaptionPanelController::minimumSize.width(), 240);
    QTRY_COMPARE(f.window()->width(), CaptionPanelController::minimumSize.width());
    QVERIFY(nextFrame(f.window()));
    QVERIFY(textOf(f.item(QStringLiteral("pinnedSource"))).startsWith(QStringLiteral("…")));
    hover(onScreen(f, QStringLiteral("pinnedBar")));
    QTRY_VERIFY_WITH_TIMEOUT(tooltipShown(f, sources.join(QLatin1Char(' ')) + QLatin1Char('\n') +
                                                 translations.join(QLatin1Char(' '))),
                             3000);
}

void PanelWindowTest::resizingFromAnEdge_data()
{
    QTest::addColumn<QPoint>("grab"); // relative to the window's top-left
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("expected");

    // The default frame is (330, 12, 780, 240).
    QTest::newRow("right edge wider")
        << QPoint(777, 120) << QPoint(60, 0) << QRect(330, 12, 840, 240);
    QTest::newRow("bottom edge taller")
        << QPoint(390, 237) << QPoint(0, 50) << QRect(330, 12, 780, 290);
    QTest::newRow("left edge, not below the minimum")
        << QPoint(2, 120) << QPoint(600, 0) << QRect(750, 12, 360, 240);
    QTest::newRow("bottom-right corner")
        << QPoint(775, 235) << QPoint(-100, -160) << QRect(330, 12, 680, 90);
}

void PanelWindowTest::resizingFromAnEdge()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, delta);
    QFETCH(QRect, expected);

    PanelFixture f;
    f.show();
    drag(f.window()->position() + grab, delta);
    QTRY_COMPARE(f.window()->geometry(), expected);
    QTRY_COMPARE(
        QSettings(f.settingsFile(), QSettings::NativeFormat).value("CaptionPanelFrame").toRect(),
        expected);
}

void PanelWindowTest::frameSurvivesARestart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tolkara.conf"));
    QRect moved;
    auto first = std::make_unique<PanelFixture>(file);
    first->show();
    drag(onScreen(*first, QStringLiteral("captionArea")), QPoint(100, 300));
    moved = QRect(430, 312, 780, 240);
    QTRY_COMPARE(first->window()->geometry(), moved);
    // The application ends at once, before the X server has confirmed the
    // move; the file on disk keeps the frame all the same.
    first.reset();
    QFile disk(file);
    QVERIFY(disk.open(QIODevice::ReadOnly));
    QVERIFY(disk.readAll().contains("CaptionPanelFrame=@Rect(430 312 780 240)"));

    PanelFixture second(file);
    second.show();
    QCOMPARE(second.window()->geometry(), moved);
}

void PanelWindowTest::unreadableSettingsFileIsLeftAlone()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tolkara.conf"));
    const QByteArray unreadable = "[General\nfontSize=30\nCaptionPanelFrame=@Rect(0 0 500 100)\n";
    const auto contentOf = [&](const QString& path) {
        QFile disk(path);
        return disk.open(QIODevice::ReadOnly) ? disk.readAll() : QByteArray();
    };
    {
        QFile disk(file);
        QVERIFY(disk.open(QIODevice::WriteOnly));
        disk.write(unreadable);
    }
    PanelFixture f(file);
    f.show();
    QCOMPARE(f.window()->geometry(), QRect(330, 12, 780, 240));
    f.window()->setPosition(100, 200);
    // Stored, or not, as the move is seen.
    QTRY_COMPARE(f.window()->position(), QPoint(100, 200));
    QCOMPARE(contentOf(file), unreadable);

    // Once the settings have set the file aside, the frame is saved again.
    f.settings->setVisibleLines(4);
    QCOMPARE(contentOf(file + QStringLiteral(".unreadable")), unreadable);
    f.window()->setPosition(150, 250);
    QTRY_COMPARE(f.window()->position(), QPoint(150, 250));
    QTRY_COMPARE(QSettings(file, QSettings::NativeFormat).value("CaptionPanelFrame").toRect(),
                 QRect(150, 250, 780, 240));
    QCOMPARE(QSettings(file, QSettings::NativeFormat).value("visibleLines").toInt(), 4);
}

QTEST_MAIN(PanelWindowTest)
#include "PanelWindowTest.moc"
