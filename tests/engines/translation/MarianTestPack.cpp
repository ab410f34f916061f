#include "tests/engines/translation/MarianTestPack.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

namespace MarianTestPack {

static void run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + process.errorString() +
                                  QLatin1Char('\n') + QString::fromUtf8(process.readAll()))
                                     .toStdString());
}

static void build(const QString& folder, const QStringList& options)
{
    QTemporaryDir work;
    const QString corpus = work.filePath(QStringLiteral("corpus.txt"));
    QFile text(corpus);
    if (!text.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the corpus");
    text.write("the quick brown fox jumps over the lazy dog\n"
               "hello world this is a tiny corpus\n"
               "thank you for coming today\n"
               "where do you see yourself in five years\n");
    text.close();
    const QString prefix = work.filePath(QStringLiteral("tiny"));
    run(QStringLiteral("spm_train"),
        {QStringLiteral("--input=") + corpus, QStringLiteral("--model_prefix=") + prefix,
         QStringLiteral("--vocab_size=60"), QStringLiteral("--character_coverage=1.0"),
         QStringLiteral("--hard_vocab_limit=false"), QStringLiteral("--minloglevel=2")});
    QStringList arguments{qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
                              QStringLiteral("/tests/engines/translation/make_marian_pack.py"),
                          prefix + QStringLiteral(".model"), prefix + QStringLiteral(".vocab"),
                          folder};
    // Debian's interpreter: it is the one with python3-onnx and python3-numpy.
    run(QStringLiteral("/usr/bin/python3"), arguments + options);
}

void make(const QString& folder, bool withPast)
{
    build(folder, withPast ? QStringList{QStringLiteral("--past")} : QStringList());
}

void makeBeamTrap(const QString& folder, bool withPast, bool oneRow)
{
    QStringList options{QStringLiteral("--beam-trap")};
    if (withPast)
        options << QStringLiteral("--past");
    if (oneRow)
        options << QStringLiteral("--one-row");
    build(folder, options);
}

} // namespace MarianTestPack
