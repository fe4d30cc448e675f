/*
 * Builds the about window's mailto link from the product's name and version, with percent-encoded
 * blanks.
 */
#include "rules/aboutlinks.h"

#include "rules/product.h"

using namespace Qt::StringLiterals;

QString mailLinkText(const QString& address)
{
    return u"mailto:"_s + address + u"?subject="_s + u"Программа%20\""_s +
           QString::fromUtf16(Product::Name) + u"%20"_s + QString::fromUtf16(Product::Version) +
           u"\""_s;
}
