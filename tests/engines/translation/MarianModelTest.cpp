#include "tests/engines/translation/MarianTestPack.h"

#include "core/TolkaraError.h"
#include "engines/translation/MarianModel.h"
#include "engines/translation/MarianPack.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Damage = std::function<void(const QString& folder)>;
Q_DECLARE_METATYPE(Damage)

class MarianModelTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        MarianTestPack::make(m_work.filePath(QStringLiteral("plain")));
        MarianTestPack::make(m_work.filePath(QStringLiteral("past")), true);
    }

    void decodesGreedily_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("past");
        QTest::newRow("whole sequence every step") << QStringLiteral("plain") << false;
        QTest::newRow("past key-values") << QStringLiteral("past") << true;
    }

    void decodesGreedily()
    {
        QFETCH(QString, pack);
        QFETCH(bool, past);
        MarianModel model(m_work.filePath(pack), QStringLiteral(">>cmn_Hans<<"));
        QCOMPARE(model.usesPastKeyValues(), past);
        QCOMPARE(model.translate(MarianTestPack::sentence), MarianTestPack::sentence);
        QCOMPARE(model.translate(QStringLiteral("hello world")), QStringLiteral("hello world"));
        QCOMPARE(model.translate(QStringLiteral("  ")), QString());
        // The first sentence's state must not leak into the next.
        QCOMPARE(model.translate(MarianTestPack::sentence), MarianTestPack::sentence);
    }

    void interruptedModelFails()
    {
        MarianModel model(m_work.filePath(QStringLiteral("plain")));
        model.interrupt();
        QVERIFY_THROWS_EXCEPTION(PlatformError, model.translate(MarianTestPack::sentence));
    }

    void brokenPacksFailToLoad_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("expected");
        const auto write = [](const char* name, QByteArray bytes) {
            return Damage([name, bytes](const QString& folder) {
                QFile file(folder + QLatin1Char('/') + QLatin1String(name));
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(bytes);
            });
        };
        QTest::newRow("missing decoder") << Damage([](const QString& folder) {
            QFile::remove(folder + QStringLiteral("/decoder_model.onnx"));
        }) << QStringLiteral("decoder_model.onnx");
        QTest::newRow("corrupt encoder") << write(MarianPack::encoder, "not an onnx graph")
                                         << QStringLiteral("encoder_model.onnx");
        QTest::newRow("corrupt tokenizer")
            << write(MarianPack::sourceTokenizer, "garbage") << QStringLiteral("source.spm");
        QTest::newRow("vocabulary not JSON")
            << write(MarianPack::vocabulary, "{") << QStringLiteral("vocab.json");
        QTest::newRow("vocabulary one word too many") << Damage([](const QString& folder) {
            QFile file(folder + QStringLiteral("/vocab.json"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject vocabulary = QJsonDocument::fromJson(file.readAll()).object();
            vocabulary.insert(QStringLiteral("▁extra"), vocabulary.size());
            file.resize(0);
            file.write(QJsonDocument(vocabulary).toJson());
        }) << QStringLiteral("不匹配");
        QTest::newRow("vocabulary without </s>") << Damage([](const QString& folder) {
            QFile file(folder + QStringLiteral("/vocab.json"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject vocabulary = QJsonDocument::fromJson(file.readAll()).object();
            vocabulary.insert(QStringLiteral("▁end"), vocabulary.take(QStringLiteral("</s>")));
            file.resize(0);
            file.write(QJsonDocument(vocabulary).toJson());
        }) << QStringLiteral("</s>");
        QTest::newRow("vocabulary with a repeated id") << Damage([](const QString& folder) {
            QFile file(folder + QStringLiteral("/vocab.json"));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QJsonObject vocabulary = QJsonDocument::fromJson(file.readAll()).object();
            vocabulary.insert(QStringLiteral("<pad>"), 0);
            file.resize(0);
            file.write(QJsonDocument(vocabulary).toJson());
        }) << QStringLiteral("重复");
    }

    void brokenPacksFailToLoad()
    {
        QFETCH(Damage, damage);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        for (const QString& name :
             QDir(m_work.filePath(QStringLiteral("plain"))).entryList(QDir::Files))
            QVERIFY(QFile::copy(m_work.filePath(QStringLiteral("plain/") + name),
                                folder.filePath(name)));
        damage(folder.path());
        try {
            MarianModel model(folder.path());
            QFAIL("a broken pack loaded");
        } catch (const PlatformError& error) {
            QVERIFY2(error.description().contains(expected), qPrintable(error.description()));
        }
    }

private:
    QTemporaryDir m_work;
};

QTEST_GUILESS_MAIN(MarianModelTest)
#include "MarianModelTest.moc"
