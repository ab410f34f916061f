#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

// What tolkara's arguments ask for: run (with --autostart or not), show the
// help, or one command for the running instance, sent over the session bus.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)
public:
    enum class Command
    {
        None,
        Toggle,
        TogglePanel,
        Stop,
        CopyTranscript,
        Quit
    };

    // Exit statuses besides 0.
    static constexpr int failedStatus = 1;
    static constexpr int usageStatus = 2;

    explicit CommandLine(const QStringList& arguments);

    bool helpRequested() const { return m_help; }
    QString helpText() const { return parser.helpText(); }
    // What is wrong with the arguments and where to look; empty when they are valid.
    QString errorText() const { return m_error; }
    // The help or a usage error: this process prints it and ends.
    bool answersAtOnce() const { return m_help || !m_error.isEmpty(); }
    // Prints the help on standard output or the error on standard error; the exit status.
    int printAnswer();
    Command command() const { return m_command; }
    // Every command but --toggle acts on a running instance and starts none.
    bool needsRunningInstance() const;
    // Sends the command, or ShowPanel without one, to the instance that owns
    // the bus name; the exit status, with the reason on standard error.
    int sendToRunningInstance() const;

private:
    QCommandLineParser parser;
    bool m_help = false;
    bool m_helpWithQtOptions = false;
    QString m_error;
    Command m_command = Command::None;
};
