#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QTest>

// tests/support/global-shortcuts-portal on the test's session bus.
class FakePortal
{
public:
    explicit FakePortal(QStringList arguments = {})
    {
        process.start(qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
                          QStringLiteral("/tests/support/global-shortcuts-portal"),
                      arguments);
        QTest::qWaitFor([this] { return process.readAllStandardOutput().contains("ready"); },
                        10000);
    }
    ~FakePortal()
    {
        process.terminate();
        process.waitForFinished(5000);
    }

    struct Counts
    {
        uint binds = 0; // BindShortcuts calls
        uint lists = 0; // ListShortcuts calls
        uint sessions = 0;
    };

    Counts counts() const
    {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(testCall("Counts"));
        if (reply.arguments().size() != 3)
            return {};
        return {reply.arguments()[0].toUInt(), reply.arguments()[1].toUInt(),
                reply.arguments()[2].toUInt()};
    }

    bool activate(const QString& shortcut) const
    {
        QDBusMessage call = testCall("Activate");
        call << shortcut;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }

    // The user gives the shortcut other keys in the desktop's settings.
    bool rebind(const QString& shortcut, const QString& keys) const
    {
        QDBusMessage call = testCall("Rebind");
        call << shortcut << keys;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
    }

private:
    static QDBusMessage testCall(const char* method)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
                                              QStringLiteral("/org/freedesktop/portal/desktop"),
                                              QStringLiteral("org.tolkara.TestPortal"),
                                              QString::fromLatin1(method));
    }

    QProcess process;
};
