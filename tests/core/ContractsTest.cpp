#include "core/TranscriberError.h"
#include "core/TranslatorError.h"

#include <QTest>

namespace {

const QString suggestion =
    QStringLiteral("联网后重新开始会话会自动下载语言包，也可以把语言包放进模型文件夹后重试。");

} // namespace

class ContractsTest : public QObject
{
    Q_OBJECT
private slots:
    void transcriberDescriptions_data()
    {
        QTest::addColumn<int>("errorCase");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("description");
        QTest::newRow("locale kept exactly")
            << 0 << QStringLiteral(" it-IT ")
            << QStringLiteral("本机语音识别不支持语言「 it-IT 」。");
        QTest::newRow("asset detail appended")
            << 1 << QStringLiteral("网络断开") << QStringLiteral("语音识别模型下载失败：网络断开");
        QTest::newRow("no engine") << 2 << QString()
                                   << QStringLiteral("这台电脑上没有可用的本机语音识别引擎（需要 "
                                                     "sherpa-onnx、Vosk 或 PocketSphinx）。");
        QTest::newRow("not prepared")
            << 3 << QString() << QStringLiteral("识别器还没准备好，请重新开始会话。");
    }

    void transcriberDescriptions()
    {
        QFETCH(int, errorCase);
        QFETCH(QString, payload);
        QFETCH(QString, description);
        const TranscriberError errors[] = {TranscriberError::localeNotSupported(payload),
                                           TranscriberError::assetInstallFailed(payload),
                                           TranscriberError::notAvailableOnThisDevice(),
                                           TranscriberError::notPrepared()};
        const TranscriberError& error = errors[errorCase];
        QCOMPARE(error.description(), description);
        QVERIFY(!error.recoverySuggestion());
        QCOMPARE(QString::fromUtf8(error.what()), description);
    }

    void translatorDescriptions_data()
    {
        QTest::addColumn<int>("errorCase");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("hasSuggestion");
        QTest::newRow("unsupported")
            << 0 << QStringLiteral("本机翻译不支持 en-Latn-US → xx-Yyyy 这个语言对。") << false;
        QTest::newRow("pack missing")
            << 1 << QStringLiteral("en-Latn-US → xx-Yyyy 的翻译语言包还没安装。") << true;
        QTest::newRow("no download")
            << 2 << QStringLiteral("现在无法发起语言包下载，请把语言包手动放进模型文件夹。")
            << true;
        QTest::newRow("not prepared") << 3 << QStringLiteral("翻译引擎还没准备好。") << false;
    }

    void translatorDescriptions()
    {
        QFETCH(int, errorCase);
        QFETCH(QString, description);
        QFETCH(bool, hasSuggestion);
        const QString source = QStringLiteral("en-Latn-US"), target = QStringLiteral("xx-Yyyy");
        const TranslatorError errors[] = {TranslatorError::unsupportedPair(source, target),
                                          TranslatorError::languagePackNotInstalled(source, target),
                                          TranslatorError::cannotRequestDownload(),
                                          TranslatorError::notPrepared()};
        const TranslatorError& error = errors[errorCase];
        QCOMPARE(error.description(), description);
        QCOMPARE(error.recoverySuggestion().has_value(), hasSuggestion);
        if (hasSuggestion)
            QCOMPARE(*error.recoverySuggestion(), suggestion);
    }

    void errorsTravelAsExceptions()
    {
        const auto error = std::make_exception_ptr(TranslatorError::cannotRequestDownload());
        QCOMPARE(errorDescription(error), TranslatorError::cannotRequestDownload().description());
        QCOMPARE(errorRecoverySuggestion(error), std::optional<QString>(suggestion));
        QCOMPARE(errorDescription(std::make_exception_ptr(std::runtime_error("boom"))),
                 QStringLiteral("boom"));
        QCOMPARE(errorDescription(
                     std::make_exception_ptr(PlatformError(QStringLiteral("声音服务断开")))),
                 QStringLiteral("声音服务断开"));
    }
};

QTEST_GUILESS_MAIN(ContractsTest)
#include "ContractsTest.moc"
