/*
 * Walks the gateway browser's images one document call at a time and stops at the first whose
 * address contains the captcha pattern, both upper-cased the same way.
 */
#include "browser/captchasearch.h"

#include "browser/embeddedwb.h"
#include "platform/codepage.h"
#include "rules/catalogue.h"
#include "rules/textutil.h"
#include "rules/webaddress.h"

#include <QUrl>

namespace {

QByteArray upperCased(const QString& text)
{
    // Encoded to code page 1251 first, so pattern and address are compared as bytes in one letter
    // case.
    return UpperCaseRu(toCp1251(text));
}

} // namespace

QString findCaptchaUrl(TEmbeddedWB& browser, const Gateway& gateway)
{
    QString result;
    try {
        if (!browser.hasDocument() || browser.imageCount() == 0)
            return result;
        const QByteArray pattern = upperCased(gateway.captchaPattern());
        int i = 0;
        // The image count is asked for again on each pass, so the search follows a page that
        // changes meanwhile.
        do {
            const QString src = browser.imageSrc(i);
            if (upperCased(src).contains(pattern) && isWebAddress(QUrl(src)))
                result = src;
            ++i;
        } while (i != browser.imageCount() && result.isEmpty());
    } catch (const DocumentError&) {
        // A page changing under the search ends it with what was found so far.
    }
    return result;
}
