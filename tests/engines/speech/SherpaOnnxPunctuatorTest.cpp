#include "tests/engines/speech/SherpaOnnxFixture.h"

#include "core/TolkaraError.h"
#include "engines/speech/SherpaOnnxPunctuator.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString online = QStringLiteral("sherpa-onnx-online-punct");
const QString offline = QStringLiteral("sherpa-onnx-offline-punct");

} // namespace

class SherpaOnnxPunctuatorTest : public QObject
{
    Q_OBJECT

    std::shared_ptr<const SherpaOnnxLibrary> m_library;
    QTemporaryDir m_work;
    int m_serial = 0;

private slots:
    void initTestCase()
    {
        m_library = SherpaOnnxFixture::library();
        if (!m_library)
            QSKIP("sherpa-onnx is not in the build tree (scripts/fetch-npm-libs.sh fetches it)");
    }

    // The test-made CT-Transformer: "。" after "world", "？" after "好".
    void ctTransformerPunctuates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("punctuated");
        QTest::newRow("english") << "hello world" << QStringLiteral("hello world。");
        QTest::newRow("chinese") << QStringLiteral("你好") << QStringLiteral("你好？");
        QTest::newRow("both, with spaces around")
            << QStringLiteral("  hello world 你好 ") << QStringLiteral("hello world。你好？");
        QTest::newRow("nothing") << "" << QString();
    }

    void ctTransformerPunctuates()
    {
        QFETCH(QString, text);
        QFETCH(QString, punctuated);
        SherpaOnnxPunctuator punctuator(m_library, offline,
                                        SherpaOnnxFixture::models() + "/ct-transformer");
        QCOMPARE(punctuator.punctuate(text), punctuated);
    }

    // What the library would exit or crash on, and what it refuses itself.
    void brokenPacksFailClearly_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        QTest::newRow("online: empty folder") << online << QStringList{} << "缺少 model.onnx";
        QTest::newRow("online: no bpe.vocab")
            << online << QStringList{"model.onnx=ct"} << "缺少 bpe.vocab";
        QTest::newRow("online: garbage model")
            << online << QStringList{"model.onnx=garbage", "bpe.vocab=vocab"}
            << "model.onnx 已损坏";
        QTest::newRow("online: a model without its metadata")
            << online << QStringList{"model.onnx=ct", "bpe.vocab=vocab"} << "model.onnx 已损坏";
        QTest::newRow("offline: empty folder") << offline << QStringList{} << "缺少 model.onnx";
        QTest::newRow("offline: garbage model")
            << offline << QStringList{"model.onnx=garbage"} << "model.onnx 已损坏";
        QTest::newRow("offline: a model without its metadata")
            << offline << QStringList{"model.int8.onnx=joiner"} << "model.int8.onnx 已损坏";
        QTest::newRow("offline: fewer tokens than the vocabulary")
            << offline << QStringList{"model.int8.onnx=ct-short"} << "model.int8.onnx 已损坏";
        QTest::newRow("offline: an operator the runtime lacks")
            << offline << QStringList{"model.int8.onnx=ct-unknown-op"}
            << "sherpa-onnx 无法读取标点模型";
    }

    void brokenPacksFailClearly()
    {
        QFETCH(QString, engine);
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        const QString folder = m_work.filePath(QString::number(++m_serial));
        QDir().mkpath(folder);
        QFile ctFile(SherpaOnnxFixture::models() + "/ct-transformer/model.int8.onnx");
        QVERIFY(ctFile.open(QIODevice::ReadOnly));
        const QByteArray ct = ctFile.readAll();
        QFile joinerFile(SherpaOnnxFixture::transducer() + "/joiner-epoch-99-avg-1.int8.onnx");
        QVERIFY(joinerFile.open(QIODevice::ReadOnly));
        const QHash<QString, QByteArray> contents{
            {"ct", ct},
            {"ct-short", QByteArray(ct).replace("<unk>|hello|", "<unk>|hellO ")},
            {"ct-unknown-op", QByteArray(ct).replace("Gather", "Gathex")},
            {"joiner", joinerFile.readAll()},
            {"garbage", QByteArray(500, '\xfe')},
            {"vocab", "<unk>\t0\n\u2581hello\t-1\n"},
        };
        for (const QString& file : files) {
            QFile out(folder + '/' + file.section('=', 0, 0));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(contents.value(file.section('=', 1)));
        }
        try {
            SherpaOnnxPunctuator punctuator(m_library, engine, folder);
            QFAIL("loaded");
        } catch (const TolkaraError& error) {
            QVERIFY2(error.description().contains(message) && error.description().contains(folder),
                     qPrintable(error.description()));
        }
    }
};

QTEST_GUILESS_MAIN(SherpaOnnxPunctuatorTest)
#include "SherpaOnnxPunctuatorTest.moc"
