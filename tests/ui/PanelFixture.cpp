#include "tests/ui/PanelFixture.h"

#include "tests/support/NextFrame.h"
#include "text/Sentence.h"

#include <QQuickView>
#include <QTest>

namespace {

void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    if (!item->isVisible())
        return;
    if (item->objectName() == name)
        found << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

} // namespace

PanelFixture::PanelFixture() : PanelFixture(QString()) {}

PanelFixture::PanelFixture(const QString& settingsFile)
    : session(std::make_unique<CoordinatorFixture>(true, settingsFile)),
      settings(&session->settings), store(session->store()), status(session->status()),
      controller(std::make_unique<CaptionPanelController>(session->coordinator))
{}

PanelFixture::~PanelFixture() = default;

QString PanelFixture::settingsFile() const
{
    return settings->fileName();
}

QUuid PanelFixture::addLine(const QString& source, double at,
                            const std::optional<QString>& translation, bool failed, bool expected)
{
    const Sentence sentence = Sentence::make(source, at, at + 2);
    store.append(sentence, expected);
    if (translation)
        store.setTranslation(sentence.id, *translation);
    if (failed)
        store.markTranslationFailed(sentence.id);
    return sentence.id;
}

void PanelFixture::show()
{
    controller->show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // Bindings and the layout settle in the next frame drawn.
    QVERIFY(nextFrame(window()));
}

QQuickWindow* PanelFixture::window() const
{
    return controller->panel();
}

QList<QQuickItem*> PanelFixture::items(const QString& objectName) const
{
    return window() ? itemsIn(window()->contentItem(), objectName) : QList<QQuickItem*>();
}

QQuickItem* PanelFixture::item(const QString& objectName) const
{
    return window() ? itemIn(window()->contentItem(), objectName) : nullptr;
}

QList<QQuickItem*> PanelFixture::itemsIn(QQuickItem* root, const QString& objectName)
{
    QList<QQuickItem*> found;
    collect(root, objectName, found);
    return found;
}

QQuickItem* PanelFixture::itemIn(QQuickItem* root, const QString& objectName)
{
    const QList<QQuickItem*> found = itemsIn(root, objectName);
    return found.isEmpty() ? nullptr : found.first();
}

void PanelFixture::click(const QString& objectName)
{
    QQuickItem* target = item(objectName);
    QVERIFY2(target, qPrintable(objectName));
    QTest::mouseClick(window(), Qt::LeftButton, {}, frameOf(target).center());
}

bool PanelFixture::isShown(const QString& objectName) const
{
    return item(objectName) != nullptr;
}

QImage PanelFixture::grab() const
{
    return window()->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void PanelFixture::keepScreenshot(const QString& name) const
{
    const QString dir = qEnvironmentVariable("TOLKARA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(window()->grabWindow().save(QStringLiteral("%1/panel-%2.png").arg(dir, name)));
}

QRect PanelFixture::frameOf(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

QColor PanelFixture::ink(const QImage& image, const QRect& rect)
{
    QColor best(0, 0, 0);
    int bestDistance = -1;
    const QRect area = rect & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            // Premultiplied channels are the colour over black.
            const int distance = qRed(p) + qGreen(p) + qBlue(p);
            if (distance > bestDistance) {
                bestDistance = distance;
                best = QColor(qRed(p), qGreen(p), qBlue(p));
            }
        }
    }
    return best;
}

QColor PanelFixture::overBlack(const QColor& colour, double alpha)
{
    return QColor::fromRgbF(colour.redF() * alpha, colour.greenF() * alpha, colour.blueF() * alpha);
}

bool PanelFixture::near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}
