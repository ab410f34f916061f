#include "tests/engines/translation/MarianTestPack.h"
#include "tests/support/StderrCapture.h"

#include "engines/speech/SherpaOnnxLibrary.h"
#include "engines/translation/MarianModel.h"

#include <QTemporaryDir>
#include <QTest>

// sherpa-onnx brings its own, older ONNX Runtime; loaded first, it must not
// become the translation engines' runtime.
class OnnxRuntimeTest : public QObject
{
    Q_OBJECT
private slots:
    void translationKeepsItsRuntimeBesideSherpaOnnx()
    {
        if (!SherpaOnnxLibrary::load({QStringLiteral(TOLKARA_BUILD_SHERPA_LIBRARY)}))
            QSKIP("sherpa-onnx is not in the build tree (scripts/fetch-npm-libs.sh fetches it)");
        QTemporaryDir work;
        MarianTestPack::make(work.filePath(QStringLiteral("pack")));
        StderrCapture log;
        MarianModel model(work.filePath(QStringLiteral("pack")));
        QCOMPARE(model.translate(MarianTestPack::sentence), MarianTestPack::sentence);
        const QString logged = log.text();
        // The copy beside the executable (TOLKARA_DEPS_DIR/lib), not sherpa-onnx's 1.28.2.
        QVERIFY2(logged.contains(QStringLiteral("已加载 ONNX Runtime 1.29.0")), qPrintable(logged));
    }
};

QTEST_GUILESS_MAIN(OnnxRuntimeTest)
#include "OnnxRuntimeTest.moc"
