#include "engines/translation/ApertiumMode.h"

#include "core/TolkaraError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace ApertiumMode {

QString modesDirectory()
{
    return QStringLiteral("/usr/share/apertium/modes");
}

static QString modePath(const QString& mode)
{
    return modesDirectory() + QLatin1Char('/') + mode + QStringLiteral(".mode");
}

bool isInstalled(const QString& mode)
{
    return QFileInfo(modePath(mode)).isFile();
}

std::vector<QStringList> stages(const QString& mode)
{
    if (!isInstalled(mode))
        throw PlatformError(
            QCoreApplication::translate("ApertiumMode", "找不到 Apertium 语言对 %1。").arg(mode));
    QProcess process;
    process.start(QStringLiteral("apertium-wblank-mode"), {QStringLiteral("-z"), modePath(mode)});
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        throw PlatformError(
            QCoreApplication::translate("ApertiumMode", "读不出 Apertium 语言对 %1 的处理流程：%2")
                .arg(mode, process.errorString()));
    }
    return parsePipeline(QString::fromUtf8(process.readAllStandardOutput()));
}

// "$1" leaves unknown words unmarked; "$2" (tagger options) is empty.
static QString filledIn(const QString& word)
{
    return word == QStringLiteral("$1") ? QStringLiteral("-n") : word;
}

// Reads the words as the shell would (quotes, backslashes), with an unquoted
// "|" ending a stage.
std::vector<QStringList> parsePipeline(const QString& pipeline)
{
    static const QRegularExpression program(
        QStringLiteral("^(lt-|apertium-|lrx-|cg-|hfst-)[A-Za-z0-9_.-]*$|^vislcg3$"));
    std::vector<QStringList> result(1);
    QString word;
    bool inWord = false;
    QChar quote;
    auto endWord = [&] {
        if (inWord && word != QStringLiteral("$2"))
            result.back() << filledIn(word);
        word.clear();
        inWord = false;
    };
    for (qsizetype i = 0; i < pipeline.size(); ++i) {
        const QChar c = pipeline[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < pipeline.size())
                word += pipeline[++i];
            else
                word += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < pipeline.size()) {
            word += pipeline[++i];
            inWord = true;
        } else if (c == QLatin1Char('|')) {
            endWord();
            result.emplace_back();
        } else if (c.isSpace()) {
            endWord();
        } else {
            word += c;
            inWord = true;
        }
    }
    if (!quote.isNull())
        throw PlatformError(
            QCoreApplication::translate("ApertiumMode", "Apertium 处理流程的引号不成对：%1")
                .arg(pipeline));
    endWord();
    for (const QStringList& argv : result) {
        if (argv.isEmpty())
            throw PlatformError(
                QCoreApplication::translate("ApertiumMode", "Apertium 处理流程里有空的一段：%1")
                    .arg(pipeline));
        if (!program.match(argv.front()).hasMatch())
            throw PlatformError(
                QCoreApplication::translate("ApertiumMode", "Apertium 处理流程里有不认识的程序：%1")
                    .arg(argv.front()));
    }
    return result;
}

} // namespace ApertiumMode
