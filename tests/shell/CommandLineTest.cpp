#include "shell/CommandLine.h"

#include <QTest>

using Command = CommandLine::Command;
Q_DECLARE_METATYPE(CommandLine::Command)

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("needsRunningInstance");
        QTest::addColumn<QString>("error"); // the start of the first line; empty: valid
        QTest::newRow("nothing") << QStringList{} << Command::None << false << QString();
        QTest::newRow("autostart")
            << QStringList{"--autostart"} << Command::None << false << QString();
        QTest::newRow("toggle") << QStringList{"--toggle"} << Command::Toggle << false << QString();
        QTest::newRow("toggle-panel")
            << QStringList{"--toggle-panel"} << Command::TogglePanel << true << QString();
        QTest::newRow("stop") << QStringList{"--stop"} << Command::Stop << true << QString();
        QTest::newRow("copy-transcript")
            << QStringList{"--copy-transcript"} << Command::CopyTranscript << true << QString();
        QTest::newRow("quit") << QStringList{"--quit"} << Command::Quit << true << QString();
        QTest::newRow("unknown") << QStringList{"--bogus"} << Command::None << false
                                 << "无法识别的选项：--bogus";
        // Named as typed, not split into the letters the parser would see.
        QTest::newRow("single dash")
            << QStringList{"-autostart"} << Command::None << false << "无法识别的选项：-autostart";
        QTest::newRow("with a value") << QStringList{"--autostart=1"} << Command::None << false
                                      << "无法识别的选项：--autostart=1";
        QTest::newRow("other case") << QStringList{"--AUTOSTART"} << Command::None << false
                                    << "无法识别的选项：--AUTOSTART";
        QTest::newRow("unknown beside a command")
            << QStringList{"--stop", "-x", "--bogus"} << Command::None << false
            << "无法识别的选项：-x, --bogus";
        QTest::newRow("word") << QStringList{"x--autostart"} << Command::None << false
                              << "多余的参数：x--autostart";
        QTest::newRow("after the end of options")
            << QStringList{"--", "--stop"} << Command::None << false << "多余的参数：--stop";
        QTest::newRow("two commands") << QStringList{"--stop", "--quit"} << Command::None << false
                                      << "一次只能用其中一个选项：--stop, --quit";
        QTest::newRow("autostart and a command")
            << QStringList{"--autostart", "--toggle"} << Command::None << false
            << "一次只能用其中一个选项：--autostart, --toggle";
    }

    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Command, command);
        QFETCH(bool, needsRunningInstance);
        QFETCH(QString, error);
        const CommandLine line(QStringList{"tolkara"} + arguments);
        QCOMPARE(line.helpRequested(), false);
        QCOMPARE(line.command(), command);
        QCOMPARE(line.needsRunningInstance(), needsRunningInstance);
        QCOMPARE(line.answersAtOnce(), !error.isEmpty());
        QCOMPARE(line.errorText().section(u'\n', 0, 0), error);
        if (!error.isEmpty())
            QCOMPARE(line.errorText().section(u'\n', 1),
                     QStringLiteral("用 tolkara --help 查看所有选项。"));
    }

    void helpListsEveryOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("beside a command") << QStringList{"--stop", "--help"};
    }

    void helpListsEveryOption()
    {
        QFETCH(QStringList, arguments);
        const CommandLine line(QStringList{"tolkara"} + arguments);
        QVERIFY(line.helpRequested());
        QVERIFY(line.answersAtOnce());
        QVERIFY(line.errorText().isEmpty());
        const QString help = line.helpText();
        for (const char* option : {"--help", "--autostart", "--toggle ", "--toggle-panel", "--stop",
                                   "--copy-transcript", "--quit"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        // Printed before any key is bound: the keys asked for, and that the desktop decides.
        for (const char* text : {"Alt+Super+T", "Alt+Super+H", "桌面可能绑定别的键",
                                 "tolkara --toggle ", "tolkara --toggle-panel "})
            QVERIFY2(help.contains(QString::fromUtf8(text)), qPrintable(help));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
