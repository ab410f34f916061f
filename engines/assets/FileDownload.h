#pragma once

#include "engines/assets/InstallCancellation.h"
#include "engines/assets/ModelPack.h"
#include "engines/assets/ModelStoreError.h"

#include <QCoroTask>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Fetches one file into a part file, going on from what an earlier attempt
// left there. Refuses insecure addresses and redirects, and anything larger
// than the catalogue says. Throws ModelStoreError; a part file is kept after
// a cut connection or a cancel so that the next attempt resumes, and a resume
// the server refuses (416) starts the file again.
class FileDownload
{
public:
    // received: bytes of the file on disk so far (including resumed ones);
    // expected: its length as the server announces it, else the catalogue's.
    using Progress = std::function<void(qint64 received, qint64 expected)>;

    // True when the part file's length is vouched for: it is the catalogue's
    // exact size, or the length the server announced for the whole file.
    // False when nothing but a checksum can tell whether it is complete.
    // cancellation, when given, stops the transfer with
    // ModelStoreError::cancelled(cancelledId).
    static QCoro::Task<bool> run(QNetworkAccessManager& network, ModelFile file, QString partPath,
                                 Progress progress, InstallCancellation* cancellation = nullptr,
                                 QString cancelledId = {});

private:
    FileDownload(QNetworkAccessManager& network, ModelFile file, QString partPath,
                 Progress progress, InstallCancellation* cancellation, QString cancelledId);

    QCoro::Task<bool> complete();
    // One request from m_offset on; m_failure holds what went wrong.
    QCoro::Task<> fetch();
    void checkHeaders();
    void take();
    void stop(ModelStoreError error);
    int status() const;
    bool isRedirect() const;

    QNetworkAccessManager& m_network;
    ModelFile m_file;
    QFile m_part;
    Progress m_progress;
    InstallCancellation* m_cancellation;
    QString m_cancelledId;
    qint64 m_offset = 0;
    // The whole file's length as the server announced it.
    std::optional<qint64> m_announced;
    // What progress is measured against.
    qint64 m_expected = 0;
    int m_status = 0;
    QNetworkReply* m_reply = nullptr;
    bool m_headersChecked = false;
    std::optional<ModelStoreError> m_failure;
};
