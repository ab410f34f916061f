#include "shell/DesktopLinks.h"
#include "tests/support/StderrCapture.h"

#include <QFileInfo>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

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

class DesktopLinksTest : public QObject
{
    Q_OBJECT
private slots:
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
        const std::optional<QStringList> command = DesktopLinks::soundSettingsCommand();
        if (expected.isEmpty()) {
            QVERIFY(!command);
            StderrCapture log;
            DesktopLinks::openSoundSettings();
            QVERIFY(log.text().contains(QStringLiteral("找不到声音设置程序")));
            return;
        }
        QVERIFY(command);
        QCOMPARE(command->first(), programs.path(expected.first()));
        QCOMPARE(command->mid(1), expected.mid(1));

        DesktopLinks::openSoundSettings();
        QTRY_COMPARE(programs.ranWith(expected.first()), std::optional(expected.mid(1).join(' ')));
    }

    void folderIsMadeAndOpened()
    {
        QTemporaryDir data;
        // The file manager is whatever xdg-open starts; here it only records the folder.
        Programs programs({QStringLiteral("xdg-open")});
        const QString folder = data.filePath(QStringLiteral("brisel/Tolkara/models"));
        QVERIFY(DesktopLinks::openFolder(folder));
        QVERIFY(QFileInfo(folder).isDir());
        QTRY_VERIFY(programs.ranWith(QStringLiteral("xdg-open")));
        QVERIFY2(programs.ranWith(QStringLiteral("xdg-open"))->contains(folder),
                 qPrintable(*programs.ranWith(QStringLiteral("xdg-open"))));
    }

    // Said, not only logged: the settings window tells the user.
    void folderWithoutAProgramToOpenItIsReported()
    {
        QTemporaryDir data;
        Programs none({});
        StderrCapture log;
        QVERIFY(!DesktopLinks::openFolder(data.filePath(QStringLiteral("models"))));
        QVERIFY(log.text().contains(QStringLiteral("无法打开模型文件夹")));
    }
};

QTEST_MAIN(DesktopLinksTest)
#include "DesktopLinksTest.moc"
