#include "permissions/Permissions.h"
#include "permissions/SoundServerAccessCheck.h"
#include "support/StderrCapture.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Points the process at a sound server that is not there, for as long as it lives.
class NoSoundServer
{
public:
    NoSoundServer() : saved(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", "unix:/nonexistent/tolkara/native");
    }
    ~NoSoundServer() { qputenv("PULSE_SERVER", saved); }

private:
    QByteArray saved;
};

// A folder on PATH with the named programs; each writes its arguments into
// a file named after it when it runs.
class Programs
{
public:
    explicit Programs(const QStringList& names) : savedPath(qgetenv("PATH"))
    {
        for (const QString& name : names) {
            QFile script(dir.filePath(name));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\necho \"$@\" > \"$0.ran\"\n");
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", dir.path().toUtf8());
    }
    ~Programs() { qputenv("PATH", savedPath); }

    QString path(const QString& name) const { return dir.filePath(name); }
    // The arguments a program was started with, or nothing when it did not run.
    std::optional<QString> ranWith(const QString& name) const
    {
        QFile file(dir.filePath(name + QStringLiteral(".ran")));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll()).trimmed();
    }

    QTemporaryDir dir;

private:
    QByteArray savedPath;
};

} // namespace

class PermissionsTest : public QObject
{
    Q_OBJECT
private slots:
    void accessFollowsTheSoundServer()
    {
        SoundServerAccessCheck check;
        QVERIFY(check.hasAudioAccess());
        NoSoundServer none;
        QVERIFY(!check.hasAudioAccess());
    }

    void promptChecksAgainAndLogs_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("sound server running") << true;
        QTest::newRow("no sound server") << false;
    }

    void promptChecksAgainAndLogs()
    {
        QFETCH(bool, server);
        std::optional<NoSoundServer> none;
        if (!server)
            none.emplace();
        StderrCapture log;
        const bool usable = QCoro::waitFor(Permissions::forceAudioAccessPrompt());
        QCOMPARE(usable, server);
        const QString text = log.text();
        const QString flag = server ? QStringLiteral("true") : QStringLiteral("false");
        QVERIFY2(text.contains(QStringLiteral("请求系统音频访问：preflight=") + flag),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("系统音频访问请求 返回 ") + flag), qPrintable(text));
        if (server) {
            // The test daemon has two sinks, "speakers" and "headphones".
            QVERIFY2(text.contains(QStringLiteral("声音服务可用，输出设备数量 2")),
                     qPrintable(text));
        } else {
            QVERIFY2(text.contains(QStringLiteral("声音服务被拒或不可用: ")), qPrintable(text));
        }
    }

    void soundSettingsAreTheFirstInstalledProgram_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all three")
            << QStringList{"pavucontrol", "gnome-control-center", "systemsettings"}
            << QStringList{"pavucontrol"};
        QTest::newRow("GNOME") << QStringList{"gnome-control-center", "systemsettings"}
                               << QStringList{"gnome-control-center", "sound"};
        QTest::newRow("KDE") << QStringList{"systemsettings"}
                             << QStringList{"systemsettings", "kcm_pulseaudio"};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }

    void soundSettingsAreTheFirstInstalledProgram()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, expected);
        Programs programs(installed);
        const std::optional<QStringList> command = Permissions::soundSettingsCommand();
        if (expected.isEmpty()) {
            QVERIFY(!command);
            StderrCapture log;
            Permissions::open(Permissions::SettingsPage::Sound);
            QVERIFY(log.text().contains(QStringLiteral("找不到声音设置程序")));
            return;
        }
        QVERIFY(command);
        QCOMPARE(command->first(), programs.path(expected.first()));
        QCOMPARE(command->mid(1), expected.mid(1));

        Permissions::open(Permissions::SettingsPage::Sound);
        QTRY_COMPARE(programs.ranWith(expected.first()), std::optional(expected.mid(1).join(' ')));
    }

    void modelFolderIsMadeAndOpened()
    {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        // The file manager is whatever xdg-open starts; here it only records the folder.
        Programs programs({QStringLiteral("xdg-open")});
        Permissions::open(Permissions::SettingsPage::ModelFolder);
        const QString folder = data.filePath(QStringLiteral("brisel/Tolkara/models"));
        QVERIFY(QFileInfo(folder).isDir());
        QTRY_VERIFY(programs.ranWith(QStringLiteral("xdg-open")));
        QVERIFY2(programs.ranWith(QStringLiteral("xdg-open"))->contains(folder),
                 qPrintable(*programs.ranWith(QStringLiteral("xdg-open"))));
    }
};

QTEST_MAIN(PermissionsTest)
#include "PermissionsTest.moc"
