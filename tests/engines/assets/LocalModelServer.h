#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/prctl.h>

// The test download server (model_server.py) on 127.0.0.1, serving a folder.
class LocalModelServer
{
public:
    explicit LocalModelServer(const QString& folder)
    {
        const QString script = qEnvironmentVariable("TOLKARA_SOURCE_DIR") +
                               QStringLiteral("/tests/engines/assets/model_server.py");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that dies must not leave the server holding its output open.
        m_process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral("python3"), {script, folder});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~LocalModelServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool isRunning() const { return m_port > 0; }
    // path: "/files/name", "/cut-once/name", ...
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // [path, Range header or null] of every request so far.
    QJsonArray requests() const
    {
        return QJsonDocument::fromJson(get(QStringLiteral("/requests"))).array();
    }
    // Lets the /held/ downloads of that file go.
    void release(const QString& name) const { get(QStringLiteral("/release/") + name); }

private:
    QByteArray get(const QString& path) const
    {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url(path))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        finished.wait(5000);
        return reply->readAll();
    }

    QProcess m_process;
    int m_port = 0;
};
