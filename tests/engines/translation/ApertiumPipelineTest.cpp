/*
 * Checks the Apertium translation engine in layers: the parser that turns a shell-like pipeline
 * line into argument lists, the encoding of text for the stream, and whole pipelines of running
 * processes. The parser and encoding tests work on literals, while the pipeline tests name modes
 * such as spa-eng_US and depend on their language data being installed. Several of them send a
 * plain sentence after the difficult one, because an answer left over in the stream shows up in
 * the next translation.
 */
#include "engines/translation/ApertiumPipeline.h"
#include "core/TolkaraError.h"
#include "engines/translation/ApertiumMode.h"
#include "engines/translation/ApertiumStreamFormat.h"

#include <QTest>

#include <cerrno>
#include <csignal>
#include <memory>

// Lets QVariant hold the stage lists, which the test table needs for its "stages" column.
Q_DECLARE_METATYPE(std::vector<QStringList>)

namespace {

// Signal 0 delivers nothing and just tests whether the pid exists. A child that has ended but was
// not waited for still exists, so true means it was reaped too. The errno check is needed because
// kill also fails with EPERM for a process that is there.
bool isGone(pid_t pid)
{
    return kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class ApertiumPipelineTest : public QObject
{
    Q_OBJECT
private slots:
    void parsesPipelines_data()
    {
        QTest::addColumn<QString>("pipeline");
        QTest::addColumn<std::vector<QStringList>>("stages");
        // An unquoted $1 becomes -n and $2 disappears without leaving an empty argument, so "-g $2
        // /p/y.prob" gives just -g and the path. Quotes are removed but keep the space in "a b",
        // and the final newline adds nothing.
        QTest::newRow("quotes and placeholders")
            << QStringLiteral("lt-proc -z '/usr/share/a b/x.bin' | apertium-tagger -z -g $2 "
                              "\"/p/y.prob\" | lt-proc -z $1 '/g.bin'\n")
            << std::vector<QStringList>{{"lt-proc", "-z", "/usr/share/a b/x.bin"},
                                        {"apertium-tagger", "-z", "-g", "/p/y.prob"},
                                        {"lt-proc", "-z", "-n", "/g.bin"}};
        // Splitting at bars before reading the quotes would give three stages here instead of two.
        QTest::newRow("a quoted bar stays in its word")
            << QStringLiteral("lt-proc '/a|b' | lrx-proc -m x")
            << std::vector<QStringList>{{"lt-proc", "/a|b"}, {"lrx-proc", "-m", "x"}};
    }

    void parsesPipelines()
    {
        QFETCH(QString, pipeline);
        QFETCH(std::vector<QStringList>, stages);
        QCOMPARE(ApertiumMode::parsePipeline(pipeline), stages);
    }

    void refusesWhatIsNotAnApertiumPipeline_data()
    {
        QTest::addColumn<QString>("pipeline");
        // The first stage is acceptable, so this row fails unless the later stages are checked as
        // well.
        QTest::newRow("another program") << QStringLiteral("lt-proc x | rm -rf /tmp/x");
        QTest::newRow("a path as the program") << QStringLiteral("/bin/sh -c 'lt-proc'");
        QTest::newRow("a command substitution") << QStringLiteral("$(touch /tmp/x) | lt-proc");
        // The doubled bar counts as two separators with nothing between them. It must be refused,
        // not skipped or taken as a shell "or".
        QTest::newRow("an empty stage") << QStringLiteral("lt-proc x || lt-proc y");
        QTest::newRow("an open quote") << QStringLiteral("lt-proc 'x");
    }

    void refusesWhatIsNotAnApertiumPipeline()
    {
        QFETCH(QString, pipeline);
        QVERIFY_THROWS_EXCEPTION(PlatformError, ApertiumMode::parsePipeline(pipeline));
    }

    void streamFormatRoundTrip()
    {
        const QString text = QStringLiteral("a^b$c@d/e<f>g[h]i{j}k\\l");
        const QByteArray encoded = ApertiumStreamFormat::encodeSentence(text);
        // The NUL is appended separately because a QByteArray built from a C string stops at the
        // first NUL. An encoded sentence thus ends in a newline followed by a NUL.
        QCOMPARE(encoded, QByteArray("a\\^b\\$c\\@d\\/e\\<f\\>g\\[h\\]i\\{j\\}k\\\\l\n") + '\0');
        // Taking off the last byte removes the NUL, so the decoder sees an answer without its
        // terminator and has to drop the newline itself.
        QCOMPARE(ApertiumStreamFormat::decodeAnswer(encoded.chopped(1)), text);
        // A NUL inside the text would end the answer early.
        QCOMPARE(ApertiumStreamFormat::encodeSentence(QString::fromUtf8("a\0b", 3)),
                 QByteArray("ab\n\0", 4));
    }

    // Looks for single words and the full stop instead of a complete translation, so other wording
    // from the language data does not break the test.
    void spanishToEnglish()
    {
        ApertiumPipeline pipeline({QStringLiteral("spa-eng_US")});
        const QString english = pipeline.translate(QStringLiteral("Gracias por venir hoy."));
        QVERIFY2(english.contains(QStringLiteral("Thank")), qPrintable(english));
        QVERIFY2(english.endsWith(QLatin1Char('.')), qPrintable(english));
        // US spelling.
        QVERIFY(pipeline.translate(QStringLiteral("Me gusta el color rojo."))
                    .contains(QStringLiteral("color")));
    }

    // Sentence after sentence, every answer belongs to its own sentence.
    void answersStayInStep_data()
    {
        QTest::addColumn<QStringList>("modes");
        QTest::addColumn<QStringList>("sentences");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("es→fr") << QStringList{"es-fr"}
                               << QStringList{"El perro come.", "La casa es grande.",
                                              "Tengo un gato."}
                               << QStringList{"chien", "maison", "chat"};
        // The modes run in list order, the output of the first feeding the second: French to
        // Spanish, then Spanish to English.
        QTest::newRow("fr→en through Spanish")
            << QStringList{"fr-es", "spa-eng_US"}
            << QStringList{"Le chien mange.", "La maison est grande.", "J'ai un chat."}
            << QStringList{"dog", "house", "cat"};
        QTest::newRow("en→fr through Spanish")
            << QStringList{"eng-spa", "es-fr"}
            << QStringList{"The dog eats.", "The house is big.", "I have a cat."}
            << QStringList{"chien", "maison", "chat"};
    }

    // Each sentence has its own expected word. If answers came one late, "La casa es grande."
    // would get the text with "chien" instead of "maison" and fail.
    void answersStayInStep()
    {
        QFETCH(QStringList, modes);
        QFETCH(QStringList, sentences);
        QFETCH(QStringList, expected);
        ApertiumPipeline pipeline(modes);
        // The second round also catches an answer left over from the last sentence, which would
        // turn up at the first one.
        for (int round = 0; round < 2; ++round)
            for (qsizetype i = 0; i < sentences.size(); ++i) {
                const QString answer = pipeline.translate(sentences[i]);
                QVERIFY2(answer.contains(expected[i], Qt::CaseInsensitive),
                         qPrintable(sentences[i] + QStringLiteral(" → ") + answer));
            }
    }

    void markupCharactersComeBackAsText()
    {
        ApertiumPipeline pipeline({QStringLiteral("spa-eng_US")});
        const QString answer =
            pipeline.translate(QStringLiteral("Gracias ^$@/<>[]{}\\ por venir."));
        // Tested one character at a time, so changed spacing or order around them is accepted but
        // a lost character is not.
        for (QChar c : QStringLiteral("^$@/<>[]{}\\"))
            QVERIFY2(answer.contains(c), qPrintable(answer));
        QVERIFY2(answer.contains(QStringLiteral("Thank")), qPrintable(answer));
        // The stream is still in step after it.
        QVERIFY(pipeline.translate(QStringLiteral("El perro.")).contains(QStringLiteral("dog")));
    }

    // Longer than a pipe buffer: written and read in turns, still in step.
    void longSentenceDoesNotBlock()
    {
        ApertiumPipeline pipeline({QStringLiteral("spa-eng_US")});
        // 14 characters repeated 6000 times plus the full stop make 84001 bytes, above the usual
        // 65536 of a Linux pipe. Writing it all before reading could leave both sides waiting for
        // each other.
        const QString sentence = QStringLiteral("el perro come ").repeated(6000) + QLatin1Char('.');
        const QString answer = pipeline.translate(sentence);
        // The exact count shows that no part was lost or repeated between the partial writes and
        // reads.
        QVERIFY(answer.count(QStringLiteral("dog")) == 6000);
        QVERIFY(pipeline.translate(QStringLiteral("Gracias.")).contains(QStringLiteral("Thank")));
    }

    void emptySentenceGivesAnEmptyAnswer()
    {
        ApertiumPipeline pipeline({QStringLiteral("spa-eng_US")});
        // QString compares null and empty as equal, so either passes.
        QCOMPARE(pipeline.translate(QString()), QString());
        QVERIFY(pipeline.translate(QStringLiteral("Gracias.")).contains(QStringLiteral("Thank")));
    }

    void endsWithNoProcessLeftBehind()
    {
        // Two pipelines at once: the second must not hold the first one's pipe
        // ends, or ending the first would wait for ever.
        auto first = std::make_unique<ApertiumPipeline>(QStringList{QStringLiteral("spa-eng_US")});
        auto second = std::make_unique<ApertiumPipeline>(
            QStringList{QStringLiteral("fr-es"), QStringLiteral("spa-eng_US")});
        QVERIFY(first->translate(QStringLiteral("Gracias.")).contains(QStringLiteral("Thank")));
        // The pids are copied out now because the pipelines that report them are destroyed before
        // the checks.
        const std::vector<pid_t> firstPids = first->processIds();
        const std::vector<pid_t> secondPids = second->processIds();
        // An empty list would let the loop over firstPids pass without checking anything.
        QVERIFY(firstPids.size() > 5);
        QElapsedTimer timer;
        timer.start();
        first.reset();
        // The second pipeline is still running here. A pipe end inherited by its processes would
        // keep a stage of the first from seeing the end of its input.
        QVERIFY2(timer.elapsed() < 900, "the first pipeline did not end on its own");
        for (pid_t pid : firstPids)
            QVERIFY(isGone(pid));
        QVERIFY(second->translate(QStringLiteral("Merci.")).contains(QStringLiteral("Thank")));
        second->interrupt();
        // After an interrupt, translate must throw, not wait or return an empty text. Destroying
        // the interrupted pipeline must then still reap its processes.
        QVERIFY_THROWS_EXCEPTION(PlatformError, second->translate(QStringLiteral("Merci.")));
        second.reset();
        for (pid_t pid : secondPids)
            QVERIFY(isGone(pid));
    }

    void missingModeIsAClearError()
    {
        // Caught by hand because the message is tested too: it has to name the mode that could not
        // be found.
        try {
            ApertiumPipeline pipeline({QStringLiteral("xx-yy")});
            QFAIL("a missing mode was accepted");
        } catch (const PlatformError& error) {
            QVERIFY2(error.description().contains(QStringLiteral("xx-yy")),
                     qPrintable(error.description()));
        }
    }
};

QTEST_GUILESS_MAIN(ApertiumPipelineTest)
#include "ApertiumPipelineTest.moc"
