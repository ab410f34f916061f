#include "engines/audio/PulseServerCheck.h"
#include "tests/support/StderrCapture.h"

#include <QCoroTask>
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

} // namespace

class PulseServerCheckTest : public QObject
{
    Q_OBJECT
private slots:
    void reachableFollowsTheSoundServer()
    {
        PulseServerCheck check;
        QVERIFY(QCoro::waitFor(check.isSoundServerReachable()));
        NoSoundServer none;
        QVERIFY(!QCoro::waitFor(check.isSoundServerReachable()));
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
        const bool usable = QCoro::waitFor(PulseServerCheck::recheck());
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
};

QTEST_MAIN(PulseServerCheckTest)
#include "PulseServerCheckTest.moc"
