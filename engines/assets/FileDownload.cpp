#include "engines/assets/FileDownload.h"

#include "engines/assets/DownloadPolicy.h"
#include "engines/assets/ModelStoreError.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>
#include <optional>

namespace {

struct LaterDeleter
{
    void operator()(QObject* object) const { object->deleteLater(); }
};

QNetworkRequest makeRequest(const QUrl& url, qint64 offset)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(DownloadPolicy::maxRedirects);
    request.setTransferTimeout(DownloadPolicy::stallTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Byte offsets for resuming only make sense on the file as stored.
    request.setRawHeader("Accept-Encoding", "identity");
    if (offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    return request;
}

} // namespace

QCoro::Task<> FileDownload::run(QNetworkAccessManager& network, ModelFile file, QString partPath,
                                Progress progress)
{
    if (!DownloadPolicy::isAllowed(file.url, false))
        throw ModelStoreError::insecureUrl(file.url.toDisplayString());

    QFile part(partPath);
    qint64 offset = part.exists() ? part.size() : 0;
    if (offset > file.size) {
        part.remove();
        offset = 0;
    }
    if (offset == file.size) {
        progress(offset, file.size);
        co_return;
    }
    if (!part.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw ModelStoreError::writeFailed(partPath, part.errorString());

    std::unique_ptr<QNetworkReply, LaterDeleter> reply(network.get(makeRequest(file.url, offset)));
    QNetworkReply* const raw = reply.get();
    std::optional<ModelStoreError> failure;
    bool headersChecked = false;
    qint64 expected = file.size;

    // Aborting is queued: an abort inside a signal would finish the reply,
    // and so resume this coroutine, from within its own handler.
    auto stop = [&failure, raw](ModelStoreError error) {
        if (failure)
            return;
        failure = std::move(error);
        QMetaObject::invokeMethod(
            raw,
            [raw] {
                if (!raw->isFinished() && raw->error() == QNetworkReply::NoError)
                    raw->abort();
            },
            Qt::QueuedConnection);
    };
    auto status = [raw] {
        return raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    auto isRedirect = [&status] { return status() >= 300 && status() < 400; };

    auto checkHeaders = [&] {
        if (headersChecked || isRedirect())
            return;
        headersChecked = true;
        if (status() >= 400) {
            // Qt ends an error reply itself; its body is ignored.
            failure = ModelStoreError::httpStatus(status());
            return;
        }
        if (offset > 0 && status() == 206) {
            const QByteArray range = raw->rawHeader("Content-Range");
            if (!range.startsWith("bytes " + QByteArray::number(offset) + '-')) {
                stop(ModelStoreError::networkFailed(
                    QCoreApplication::translate("FileDownload", "服务器续传的位置不对")));
                return;
            }
        } else if (offset > 0) {
            // The server sent the whole file again.
            part.resize(0);
            offset = 0;
        }
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && offset + length.toLongLong() > file.size)
            stop(ModelStoreError::tooLarge(file.name));
        else if (length.isValid())
            expected = offset + length.toLongLong();
    };

    auto take = [&] {
        checkHeaders();
        if (failure || isRedirect())
            return;
        const QByteArray data = raw->readAll();
        if (data.isEmpty())
            return;
        if (part.size() + data.size() > file.size) {
            stop(ModelStoreError::tooLarge(file.name));
            return;
        }
        if (part.write(data) != data.size()) {
            stop(ModelStoreError::writeFailed(partPath, part.errorString()));
            return;
        }
        progress(part.size(), expected);
    };

    QObject::connect(raw, &QNetworkReply::redirected, raw, [&stop, raw](const QUrl& target) {
        if (DownloadPolicy::isAllowed(target, true))
            emit raw->redirectAllowed();
        else
            stop(ModelStoreError::insecureUrl(target.toDisplayString()));
    });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, checkHeaders);
    QObject::connect(raw, &QIODevice::readyRead, raw, take);

    co_await qCoro(raw).waitForFinished();
    take();
    raw->disconnect();
    part.close();

    if (failure) {
        // A file the server refuses to continue is started over next time.
        if (failure->errorCase() == ModelStoreError::Case::HttpStatus && status() == 416)
            part.remove();
        throw *failure;
    }
    if (raw->error() == QNetworkReply::TooManyRedirectsError)
        throw ModelStoreError::networkFailed(
            QCoreApplication::translate("FileDownload", "重定向次数过多"));
    if (raw->error() != QNetworkReply::NoError) {
        if (status() >= 400)
            throw ModelStoreError::httpStatus(status());
        throw ModelStoreError::networkFailed(raw->errorString());
    }
}
