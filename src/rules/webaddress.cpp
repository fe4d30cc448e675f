#include "rules/webaddress.h"

#include <QUrl>

using namespace Qt::StringLiterals;

bool isWebAddress(const QUrl& url)
{
    // QUrl keeps schemes in lower case.
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) &&
           !url.host().isEmpty();
}
