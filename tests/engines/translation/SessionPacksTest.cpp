#include "engines/translation/SessionPacks.h"
#include "engines/assets/ModelStore.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Never downloaded: only the choice is tested.
QByteArray entry(const char* id, const char* kind, const char* engine, const char* languages)
{
    return QByteArray(R"({"id": ")") + id + R"(", "kind": ")" + kind + R"(", "engine": ")" +
           engine + R"(", "languages": [)" + languages +
           R"(], "files": [{"name": "a", "url": "https://example.org/a", "size": 1}]})";
}

} // namespace

class SessionPacksTest : public QObject
{
    Q_OBJECT
private slots:
    void needed_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("packs");
        QTest::newRow("en-GB→zh-Hans: best speech, punctuation, translation")
            << "en-GB"
            << "zh-Hans" << QStringList{"sherpa-en", "punct-en", "opus-en-zh"};
        QTest::newRow("fr-CA→zh-Hant: Apertium to English, then the pack")
            << "fr-CA"
            << "zh-Hant" << QStringList{"vosk-fr", "opus-en-zh"};
        QTest::newRow("ja→zh: through English, two packs")
            << "ja-JP"
            << "zh-Hans" << QStringList{"opus-ja-en", "opus-en-zh"};
        QTest::newRow("es→en: nothing to download") << "es-ES"
                                                    << "en-US" << QStringList();
        QTest::newRow("de→fr: no route, no speech pack") << "de-DE"
                                                         << "fr-FR" << QStringList();
    }

    void needed()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QStringList, packs);
        QTemporaryDir home;
        const QByteArray json =
            "{\"packs\": [" + entry("vosk-en", "speech", "vosk", "\"en-US\"") + "," +
            entry("sherpa-en", "speech", "sherpa-onnx", "\"en-US\"") + "," +
            entry("punct-en", "punctuation", "sherpa-onnx", "\"en-US\"") + "," +
            entry("vosk-fr", "speech", "vosk", "\"fr-FR\"") + "," +
            entry("opus-en-zh", "translation", "marian", "\"en\", \"zh\"") + "," +
            entry("opus-ja-en", "translation", "marian", "\"ja\", \"en\"") + "]}";
        const ModelStore store(home.path(), ModelCatalogue::fromJson(json));
        QCOMPARE(SessionPacks::needed(store, source, target), packs);
    }
};

QTEST_GUILESS_MAIN(SessionPacksTest)
#include "SessionPacksTest.moc"
