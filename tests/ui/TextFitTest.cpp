#include "ui/TextFit.h"

#include <QGuiApplication>
#include <QTest>

namespace {

QFont panelFont(int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(pixelSize);
    return font;
}

const QString questionRound =
    QStringLiteral("Why do you want to work here? Our team builds tools for data "
                   "engineers. We value people who communicate clearly.");

} // namespace

// Cutting text to whole lines the way the panel's bar, tail and hint need it.
class TextFitTest : public QObject
{
    Q_OBJECT

private slots:
    void elideStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("atWord");

        QTest::newRow("fits") << questionRound << 2000.0 << 1 << true << false;
        QTest::newRow("one line") << questionRound << 420.0 << 1 << false << true;
        QTest::newRow("two lines") << questionRound << 300.0 << 2 << false << true;
        QTest::newRow("no spaces")
            << QStringLiteral(
                   "你为什么想来这里工作？我们团队为数据工程师开发工具。我们看重沟通清楚的人。")
            << 220.0 << 1 << false << false;
        QTest::newRow("one long word")
            << QStringLiteral("Supercalifragilisticexpialidocious") << 80.0 << 1 << false << false;
        QTest::newRow("no lines") << questionRound << 100.0 << 0 << true << false;
    }

    void elideStart()
    {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, maxLines);
        QFETCH(bool, whole);
        QFETCH(bool, atWord);

        const QFont font = panelFont(15);
        const QString shown = TextFit::elideStart(text, font, width, maxLines);
        if (whole) {
            QCOMPARE(shown, text);
            return;
        }
        QVERIFY2(shown.startsWith(QStringLiteral("…")), qPrintable(shown));
        const QString ending = shown.mid(1);
        QVERIFY(!ending.isEmpty());
        QVERIFY2(text.endsWith(ending), qPrintable(shown));
        QVERIFY(TextFit::lineCount(shown, font, width) <= maxLines);
        if (atWord) {
            QCOMPARE(text.at(text.size() - ending.size() - 1), QLatin1Char(' '));
            // The newest sentence is kept whole.
            QVERIFY(ending.endsWith(QStringLiteral("We value people who communicate clearly.")));
        }
        // The longest ending that fits: one more character does not.
        const QString longer = QStringLiteral("…") + text.right(ending.size() + 1);
        if (!atWord)
            QVERIFY(TextFit::lineCount(longer, font, width) > maxLines);
    }

    void fittingPixelSizeIsTheLargestThatFits()
    {
        const QString hint = QStringLiteral("点右上角 ▶ 或按 Alt+Super+T 开始听");
        const qreal width = 332, height = 39;
        const int size = TextFit::fittingPixelSize(hint, panelFont(21), width, height, 10);
        QVERIFY(size < 21 && size > 10);
        const auto heightAt = [&](int pixelSize) {
            const QFont font = panelFont(pixelSize);
            return TextFit::lineCount(hint, font, width) * TextFit::lineHeight(font);
        };
        QVERIFY(heightAt(size) <= height);
        QVERIFY(heightAt(size + 1) > height);
        // Where nothing fits, the least size.
        QCOMPARE(TextFit::fittingPixelSize(hint, panelFont(21), width, 5, 10), 10);
    }
};

QTEST_MAIN(TextFitTest)
#include "TextFitTest.moc"
