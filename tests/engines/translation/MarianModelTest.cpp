#include "tests/engines/translation/MarianTestPack.h"

#include "core/TolkaraError.h"
#include "engines/translation/MarianModel.h"
#include "engines/translation/MarianPack.h"
#include "engines/translation/MarianTokenizer.h"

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
        MarianTestPack::makeMultiTarget(m_work.filePath(QStringLiteral("multi")));
        MarianTestPack::makeMultiTarget(m_work.filePath(QStringLiteral("multi-past")), true);
    }

    void decodesGreedily_data()
    {
        QTest::addColumn<QString>("pack");
        QTest::addColumn<bool>("past");
        QTest::newRow("whole sequence every step") << QStringLiteral("plain") << false;
        QTest::newRow("past key-values") << QStringLiteral("past") << true;
        QTest::newRow("two vocabularies and a target token") << QStringLiteral("multi") << false;
        QTest::newRow("two vocabularies, a target token and past key-values")
            << QStringLiteral("multi-past") << true;
    }

    void decodesGreedily()
    {
        QFETCH(QString, pack);
        QFETCH(bool, past);
        // Put first where the pack has the token, left out where it does not.
        MarianModel model(m_work.filePath(pack), MarianTestPack::targetToken);
        QCOMPARE(model.usesPastKeyValues(), past);
        QCOMPARE(model.translate(MarianTestPack::sentence), MarianTestPack::sentence);
        QCOMPARE(model.translate(QStringLiteral("hello world")), QStringLiteral("hello world"));
        QCOMPARE(model.translate(QStringLiteral("  ")), QString());
        // The first sentence's state must not leak into the next.
        QCOMPARE(model.translate(MarianTestPack::sentence), MarianTestPack::sentence);
    }

    void multiTargetPackNeedsItsToken()
    {
        MarianModel model(m_work.filePath(QStringLiteral("multi")));
        // The decoder skips the first source position, whatever is there.
        const QString translation = model.translate(MarianTestPack::sentence);
        QCOMPARE_NE(translation, MarianTestPack::sentence);
        QVERIFY2(translation.endsWith(QStringLiteral("you for coming today")),
                 qPrintable(translation));
    }

    void decodesPiecesTheTargetModelLacks_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("text");
        QTest::newRow("target pieces") << QStringList{"谢", "谢", "你"} << QStringLiteral("谢谢你");
        QTest::newRow("source pieces only")
            << QStringList{"▁th", "a", "n", "k", "▁you"} << QStringLiteral("thank you");
        QTest::newRow("target then source pieces")
            << QStringList{"我", "▁you", "▁do"} << QStringLiteral("我 you do");
        QTest::newRow("source then target pieces")
            << QStringList{"▁you", "你"} << QStringLiteral("you你");
        QTest::newRow("up to the end")
            << QStringList{"▁you", "</s>", "▁do"} << QStringLiteral("you");
    }

    void decodesPiecesTheTargetModelLacks()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, text);
        const QString folder = m_work.filePath(QStringLiteral("multi"));
        QFile file(folder + QStringLiteral("/vocab.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject vocabulary = QJsonDocument::fromJson(file.readAll()).object();
        std::vector<int64_t> ids;
        for (const QString& piece : pieces) {
            QVERIFY2(vocabulary.contains(piece), qPrintable(piece));
            ids.push_back(vocabulary.value(piece).toInteger());
        }
        QCOMPARE(MarianTokenizer(folder).decode(ids), text);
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
