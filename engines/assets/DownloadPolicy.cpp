#include "engines/assets/DownloadPolicy.h"

bool DownloadPolicy::isAllowed(const QUrl& url, bool isRedirect)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return !isRedirect && url.scheme() == QLatin1String("http") &&
           url.host() == QLatin1String("127.0.0.1");
}
