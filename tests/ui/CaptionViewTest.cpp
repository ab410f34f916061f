#include "PanelFixture.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

// What the caption panel shows for the store's lines and the display settings.
class CaptionViewTest : public QObject
{
    Q_OBJECT

private slots:
    void smoke();
};

void CaptionViewTest::smoke()
{
    PanelFixture f;
    f.store.setRunning(true);
    f.addLine(QStringLiteral("Tell me about a project you are proud of."), 0,
              QStringLiteral("讲讲一个你引以为豪的项目。"));
    f.addLine(QStringLiteral("What was the hardest part?"), 3);
    f.addLine(QStringLiteral("And how did you measure success?"), 6, std::nullopt, true);
    f.store.setPendingSource(QStringLiteral("We shipped it in three"));
    f.show();
    QTest::qWait(800);
    f.grab().save(QStringLiteral("/tmp/panel-smoke.png"));
}

QTEST_MAIN(CaptionViewTest)
#include "CaptionViewTest.moc"
