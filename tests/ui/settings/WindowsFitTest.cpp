#include "core/HotKeyBindings.h"
#include "shell/InterfaceLanguage.h"
#include "shell/TranscriptExport.h"
#include "tests/session/CoordinatorFixture.h"
#include "tests/ui/settings/ModelsFixture.h"
#include "ui/CaptionPanelController.h"
#include "ui/OnboardingWindow.h"
#include "ui/SettingsWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QQuickView>
#include <QScreen>
#include <QTest>

namespace {

QCoro::Task<bool> refuse()
{
    co_return false;
}

} // namespace

// Every window on a 1280x720 laptop screen, framed by a real window manager:
// inside the screen, and clear of the caption panel at its default place, in
// each interface language.
class WindowsFitTest : public QObject
{
    Q_OBJECT

    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
    QRect panel() const
    {
        return CaptionPanelController::defaultFrame(QGuiApplication::primaryScreen());
    }

    // The frame once the window manager has framed and placed the window: the
    // window knows its frame, and the server has answered what came before.
    static QRect settledFrame(QWindow* window)
    {
        [&] { QVERIFY(QTest::qWaitForWindowExposed(window)); }();
        [&] { QTRY_VERIFY(!window->frameMargins().isNull()); }();
        QGuiApplication::sync();
        return window->frameGeometry();
    }

    void checkFits(const QString& name, const QRect& frame)
    {
        QVERIFY2(screen().contains(frame), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                          .arg(name)
                                                          .arg(frame.x())
                                                          .arg(frame.y())
                                                          .arg(frame.width())
                                                          .arg(frame.height())));
        QVERIFY2(!frame.intersects(panel()), qPrintable(name + QStringLiteral(" under the panel")));
    }

    // A window shorter than its content scrolls the rest into view.
    static void scrollsWhatItCannotShow(QQuickView* view)
    {
        const QQuickItem* root = view->rootObject();
        if (root->implicitHeight() > view->height())
            QVERIFY(root->property("contentHeight").toReal() >= root->implicitHeight() - 0.5);
    }

private slots:
    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << QString();
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("French") << QStringLiteral("fr");
    }

    void windowsFitTheScreen()
    {
        QFETCH(QString, language);
        QCOMPARE(screen().size(), QSize(1280, 720));
        const InterfaceLanguage interfaceLanguage(QStringList{language});
        CoordinatorFixture fixture;
        ModelsFixture models;
        const auto panelFrame = [this] { return panel(); };

        // The first run with nothing installed and no hot keys: its longest form.
        const HotKeyBindings noHotKeys;
        OnboardingWindow onboarding(
            {[] { return false; }, refuse, [] { return false; }, [] {}, [] {}, [] {}}, noHotKeys);
        onboarding.setModels(*models.library, fixture.settings);
        onboarding.setPanelFrame(panelFrame);
        onboarding.show();
        checkFits(QStringLiteral("first-run window"), settledFrame(onboarding.window()));
        scrollsWhatItCannotShow(onboarding.window());

        SettingsWindow settings(fixture.coordinator, noHotKeys, [] { return true; });
        settings.setModelLibrary(*models.library);
        settings.setPanelFrame(panelFrame);
        settings.show();
        checkFits(QStringLiteral("settings window"), settledFrame(settings.window()));
        scrollsWhatItCannotShow(settings.window());

        QFileDialog* dialog = TranscriptExport::exportWithDialog(
            QStringLiteral("# Interview\n"), QStringLiteral("interview-transcript.md"), panel());
        checkFits(QStringLiteral("export dialog"), settledFrame(dialog->windowHandle()));
        dialog->close();
    }
};

QTEST_MAIN(WindowsFitTest)
#include "WindowsFitTest.moc"
