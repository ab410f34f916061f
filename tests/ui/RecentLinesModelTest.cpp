#include "ui/RecentLinesModel.h"
#include "text/CaptionLineModel.h"
#include "text/CaptionStore.h"
#include "text/Sentence.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList sources(const RecentLinesModel& model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result << model.index(row).data(CaptionLineModel::SourceRole).toString();
    return result;
}

QList<QUuid> fill(CaptionStore& store, int count)
{
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
        const Sentence sentence = Sentence::make(QStringLiteral("L%1").arg(i), i * 10, i * 10 + 2);
        store.append(sentence);
        ids << sentence.id;
    }
    return ids;
}

} // namespace

// The newest rows of the store's line model, passed on as small changes.
class RecentLinesModelTest : public QObject
{
    Q_OBJECT

private slots:
    void showsTheNewestRows_data();
    void showsTheNewestRows();
    void appendIsOneRemovalAndOneInsertion_data();
    void appendIsOneRemovalAndOneInsertion();
    void translationReachesOnlyItsRow_data();
    void translationReachesOnlyItsRow();
    void newSessionEmptiesIt();
};

void RecentLinesModelTest::showsTheNewestRows_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("more lines than the limit") << 5 << 3 << QStringList{"L2", "L3", "L4"};
    QTest::newRow("fewer lines") << 2 << 3 << QStringList{"L0", "L1"};
    QTest::newRow("no lines") << 0 << 3 << QStringList{};
    QTest::newRow("zero means one") << 5 << 0 << QStringList{"L4"};
}

void RecentLinesModelTest::showsTheNewestRows()
{
    QFETCH(int, lines);
    QFETCH(int, limit);
    QFETCH(QStringList, shown);

    CaptionStore store;
    fill(store, lines);
    RecentLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setLimit(10);
    model.setSourceModel(store.lineModel());
    model.setLimit(limit);
    QCOMPARE(sources(model), shown);
    QCOMPARE(model.roleNames(), store.lineModel()->roleNames());
}

void RecentLinesModelTest::appendIsOneRemovalAndOneInsertion_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("window not full yet") << 2 << 0 << QStringList{"L0", "L1", "new"};
    QTest::newRow("window full") << 5 << 1 << QStringList{"L3", "L4", "new"};
    // The store drops its oldest line as well: that line is not ours.
    QTest::newRow("store full") << CaptionStore::maxLines << 1
                                << QStringList{"L1998", "L1999", "new"};
}

void RecentLinesModelTest::appendIsOneRemovalAndOneInsertion()
{
    QFETCH(int, before);
    QFETCH(int, removed);
    QFETCH(QStringList, shown);

    CaptionStore store;
    fill(store, before);
    RecentLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(store.lineModel());
    model.setLimit(3);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    store.append(Sentence::make(QStringLiteral("new"), 1e6, 1e6 + 1));
    QCOMPARE(sources(model), shown);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), shown.size() - 1);
    QCOMPARE(removals.count(), removed);
    if (removed)
        QCOMPARE(removals.first().at(1).toInt(), 0);
}

void RecentLinesModelTest::translationReachesOnlyItsRow_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("row"); // -1: not shown, no change reported

    QTest::newRow("newest") << 9 << 2;
    QTest::newRow("oldest shown") << 7 << 0;
    QTest::newRow("not shown") << 6 << -1;
}

void RecentLinesModelTest::translationReachesOnlyItsRow()
{
    QFETCH(int, line);
    QFETCH(int, row);

    CaptionStore store;
    const QList<QUuid> ids = fill(store, 10);
    RecentLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(store.lineModel());
    model.setLimit(3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    store.setTranslation(ids[line], QStringLiteral("译文"));
    QCOMPARE(changed.count(), row < 0 ? 0 : 1);
    if (row >= 0) {
        QCOMPARE(changed.first().at(0).toModelIndex().row(), row);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), row);
        QCOMPARE(model.index(row).data(CaptionLineModel::TranslationRole).toString(),
                 QStringLiteral("译文"));
    }
}

void RecentLinesModelTest::newSessionEmptiesIt()
{
    CaptionStore store;
    fill(store, 5);
    RecentLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSourceModel(store.lineModel());
    model.setLimit(3);
    store.startSession();
    QCOMPARE(model.rowCount(), 0);
    fill(store, 1);
    QCOMPARE(sources(model), QStringList{"L0"});
}

QTEST_MAIN(RecentLinesModelTest)
#include "RecentLinesModelTest.moc"
