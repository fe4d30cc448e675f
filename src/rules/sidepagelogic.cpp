#include "rules/sidepagelogic.h"

#include "rules/homesite.h"
#include "rules/proxysettings.h"
#include "rules/registry.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int BannerCount = 4;
}

int advanceBannerCounter()
{
    int n = RegReadInteger(ProxySettingsKey, BannerCounterValue);
    if (n < 1 || n > BannerCount)
        n = 1;
    RegWriteInteger(ProxySettingsKey, BannerCounterValue, n + 1 > BannerCount ? 1 : n + 1);
    return n;
}

QString homeSiteUrl(const QString& path)
{
    return u"http://"_s + QString::fromUtf16(HomeSite::Host) + path;
}

QString bannerUrl(int n)
{
    return homeSiteUrl(QString::fromUtf16(HomeSite::BannerPathPrefix) + QString::number(n) +
                       QString::fromUtf16(HomeSite::BannerPathSuffix));
}

bool announcesNewerBuild(QString pageText, int ownBuild)
{
    const QString marker = QString::fromUtf16(HomeSite::UpdateMarker);
    const qsizetype at = pageText.indexOf(marker);
    if (at < 0)
        return false;
    pageText.remove(at, marker.size());
    QString digits;
    for (const QChar c : std::as_const(pageText))
        if (c >= u'0' && c <= u'9')
            digits += c;
    bool ok = false;
    const int build = digits.toInt(&ok);
    return ok && build > ownBuild;
}
