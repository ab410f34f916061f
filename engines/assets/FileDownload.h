#pragma once

#include "engines/assets/ModelPack.h"

#include <QCoroTask>
#include <QString>

#include <functional>

class QNetworkAccessManager;

// Fetches one file into a part file, going on from what an earlier attempt
// left there. Refuses insecure addresses and redirects, and anything larger
// than the catalogue says. Throws ModelStoreError; a part file is kept after
// a cut connection so that the next attempt resumes.
class FileDownload
{
public:
    // received: bytes of the file on disk so far (including resumed ones);
    // expected: its length as the server announces it, else the catalogue's.
    using Progress = std::function<void(qint64 received, qint64 expected)>;

    static QCoro::Task<> run(QNetworkAccessManager& network, ModelFile file, QString partPath,
                             Progress progress);
};
