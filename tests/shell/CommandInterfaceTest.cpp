#include "shell/CommandInterface.h"
#include "shell/SingleInstance.h"
#include "tests/session/CoordinatorFixture.h"
#include "tests/support/RoundTrip.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

// Calls the interface from a connection of its own, as another process would.
class CommandInterfaceTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CoordinatorFixture> fixture;
    std::unique_ptr<CommandInterface> commands;

    static QDBusConnection client()
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    }

    static QDBusMessage
    call(const QString& interface, const QString& method, const QVariantList& arguments = {},
         const QString& destination = QDBusConnection::sessionBus().baseService())
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            destination, QString::fromLatin1(SingleInstance::objectPath), interface, method);
        message.setArguments(arguments);
        // The interface lives on this thread: wait without blocking it.
        QDBusPendingCall pending = client().asyncCall(message, 5000);
        QTest::qWaitFor([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    static QDBusMessage command(const QString& method)
    {
        return call(QString::fromLatin1(SingleInstance::serviceName), method);
    }

private slots:
    void init()
    {
        fixture = std::make_unique<CoordinatorFixture>();
        commands = std::make_unique<CommandInterface>(fixture->coordinator);
        QVERIFY(commands->registerOn(QDBusConnection::sessionBus()));
    }

    void cleanup()
    {
        commands.reset();
        fixture.reset();
    }

    void stateIsReadOverTheBus_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"idle", "preparing", "running", "waiting", "paused", "failed"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }

    void stateIsReadOverTheBus()
    {
        QFETCH(QString, state);
        fixture->enter(state);
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                 {QString::fromLatin1(SingleInstance::serviceName), QStringLiteral("State")});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString read = reply.arguments().value(0).value<QDBusVariant>().variant().toString();
        // A held preparation ends, so that the session's tasks can.
        if (state == QLatin1String("preparing"))
            fixture->transcriber()->prepareStep.release();
        QCOMPARE(read, state);
    }

    void toggleAndStopDriveTheCoordinator()
    {
        QCOMPARE(command(QStringLiteral("Toggle")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(fixture->state(), QStringLiteral("running"));
        QCOMPARE(command(QStringLiteral("Toggle")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(fixture->state(), QStringLiteral("paused"));
        QCOMPARE(command(QStringLiteral("Stop")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(fixture->state(), QStringLiteral("idle"));
    }

    void shellCommandsAreHandedOn_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("TogglePanel") << "TogglePanel" << QByteArray(SIGNAL(togglePanelRequested()));
        QTest::newRow("ShowPanel") << "ShowPanel" << QByteArray(SIGNAL(showPanelRequested()));
        QTest::newRow("Quit") << "Quit" << QByteArray(SIGNAL(quitRequested()));
    }

    void shellCommandsAreHandedOn()
    {
        QFETCH(QString, method);
        QFETCH(QByteArray, signal);
        QSignalSpy handedOn(commands.get(), signal.constData());
        QCOMPARE(command(method).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE(handedOn.size(), 1);
        QCOMPARE(fixture->state(), QStringLiteral("idle"));
    }

    void copyTranscriptNeedsALine()
    {
        QSignalSpy copied(commands.get(), &CommandInterface::copyTranscriptRequested);
        const QDBusMessage refused = command(QStringLiteral("CopyTranscript"));
        QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(refused.errorName(), QString::fromLatin1(CommandInterface::emptyTranscriptError));
        QCOMPARE(refused.errorMessage(), QStringLiteral("本场还没有可复制的记录。"));
        QCOMPARE(copied.size(), 0);

        fixture->store().startSession(fixture->now);
        fixture->store().append(Sentence::make(QStringLiteral("Why this role?"), 1, 2));
        QCOMPARE(command(QStringLiteral("CopyTranscript")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(copied.size(), 1);
    }

    // Every method is called without arguments; one called with some does nothing.
    void callsWithArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        for (const char* method :
             {"Toggle", "TogglePanel", "ShowPanel", "Stop", "CopyTranscript", "Quit"})
            QTest::newRow(method) << QString::fromLatin1(method);
    }

    void callsWithArgumentsAreRefused()
    {
        QFETCH(QString, method);
        fixture->store().startSession(fixture->now);
        fixture->store().append(Sentence::make(QStringLiteral("Why this role?"), 1, 2));
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (const char* signal : {SIGNAL(togglePanelRequested()), SIGNAL(showPanelRequested()),
                                   SIGNAL(copyTranscriptRequested()), SIGNAL(quitRequested())})
            spies.push_back(std::make_unique<QSignalSpy>(commands.get(), signal));

        const QDBusMessage reply = call(QString::fromLatin1(SingleInstance::serviceName), method,
                                        {QStringLiteral("anything")});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(reply.errorMessage(), QStringLiteral("命令 %1 不带参数。").arg(method));
        QVERIFY(roundTrip());
        QCOMPARE(fixture->state(), QStringLiteral("idle"));
        for (const auto& spy : spies)
            QCOMPARE(spy->size(), 0);
    }

    void callsThroughAnotherConnectionAreRefused()
    {
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        QVERIFY(!commands->registerOn(other));
        // Exported there behind the interface's back.
        QVERIFY(other.registerObject(QString::fromLatin1(SingleInstance::objectPath),
                                     commands.get(), QDBusConnection::ExportAllSlots));
        QSignalSpy quit(commands.get(), &CommandInterface::quitRequested);
        const QString service = QString::fromLatin1(SingleInstance::serviceName);
        for (const QString& method : {QStringLiteral("Toggle"), QStringLiteral("Quit")}) {
            const QDBusMessage reply = call(service, method, {}, other.baseService());
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QString::fromLatin1(CommandInterface::wrongBusError));
        }
        QVERIFY(roundTrip());
        QCOMPARE(fixture->state(), QStringLiteral("idle"));
        QCOMPARE(quit.size(), 0);
        other.unregisterObject(QString::fromLatin1(SingleInstance::objectPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }
};

QTEST_GUILESS_MAIN(CommandInterfaceTest)
#include "CommandInterfaceTest.moc"
