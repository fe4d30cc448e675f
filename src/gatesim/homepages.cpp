/*
 * Answers requests for the program's home site by path: the picture banner pages and their
 * pictures, the text banner, the usage counter with its pixel and window page, the advertising
 * page, the update page and the download. Any other path gets a 404 page. Every HTML answer is
 * wrapped by page() into one document declared as code page 1251 and sent through htmlReply. When
 * the popups switch is on, popupScript is appended to the banner, text banner and update pages
 * only.
 */
#include "gatesim/homepages.h"

#include "gatesim/pictures.h"
#include "rules/homesite.h"

#include <QRegularExpression>

namespace {

QString str(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Places the body between a fixed head and closing tags. The charset in the meta line matches the
// code page that htmlReply encodes in.
QString page(const QString& body)
{
    return QStringLiteral(
               "<html>\n<head>\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\n"
               "<title>Zovrik</title>\n</head>\n"
               "<body style=\"margin:0;font:12px Arial,sans-serif\">\n%1\n</body>\n</html>\n")
        .arg(body);
}

QString siteUrl(const QString& path)
{
    return QStringLiteral("http://") + str(HomeSite::Host) + path;
}

// What an advertising page does as it loads.
QString popupScript()
{
    return QStringLiteral("\n<script type=\"text/javascript\">window.open('%1', 'ad');</script>")
        .arg(siteUrl(QStringLiteral("/zvrk/ad.html")));
}

} // namespace

Reply homeSiteReply(const QString& path, const Switches& switches)
{
    const QString popup = switches.popups ? popupScript() : QString();
    // Both patterns are static, so each is built once. The prefix and suffix are escaped, so only
    // the one digit between them varies: prefix + "3" + suffix matches with captured(1) = "3",
    // while "5" or "12" do not match and fall through to the later checks.
    static const QRegularExpression bannerPage(
        QStringLiteral("^%1([1-4])%2$")
            .arg(QRegularExpression::escape(str(HomeSite::BannerPathPrefix)),
                 QRegularExpression::escape(str(HomeSite::BannerPathSuffix))));
    static const QRegularExpression bannerPicture(QStringLiteral("^/zvrk/img/rb([1-4])\\.png$"));

    if (const auto match = bannerPage.match(path); match.hasMatch())
        return htmlReply(
            page(QStringLiteral("<a href=\"%1\" target=\"_blank\"><img src=\"/zvrk/img/rb%2.png\""
                                " width=\"485\" height=\"109\" border=\"0\" alt=\"\"></a>")
                     .arg(siteUrl(QStringLiteral("/zvrk/")), match.captured(1)) +
                 popup));
    // The capture is a single digit from 1 to 4, so bannerPng receives a number inside its range.
    if (const auto match = bannerPicture.match(path); match.hasMatch())
        return pngReply(bannerPng(match.captured(1).toInt()));
    if (path == str(HomeSite::TextBannerPath))
        return htmlReply(
            page(QStringLiteral("<a href=\"%1\" target=\"_blank\">Zovrik: бесплатные SMS на"
                                " телефоны МТС, Билайн, МегаФон и TELE2</a>")
                     .arg(siteUrl(QStringLiteral("/zvrk/"))) +
                 popup));
    if (path == str(HomeSite::CounterPath))
        // The counter tries to open windows both by script and by a link with a new-window target;
        // the program refuses them all.
        return htmlReply(page(
            QStringLiteral("<img src=\"/zvrk/stat/count.gif\" width=\"1\" height=\"1\" alt=\"\">\n"
                           "<a id=\"more\" href=\"%1\" target=\"_blank\">Статистика</a>\n"
                           "<script type=\"text/javascript\">\n"
                           "window.open('%1', 'stat');\n"
                           "document.getElementById('more').click();\n"
                           "</script>")
                .arg(siteUrl(QStringLiteral("/zvrk/stat/popup.html")))));
    // The counter's 1×1 white pixel. plainPng draws no frame at this size.
    if (path == u"/zvrk/stat/count.gif")
        return pngReply(plainPng(1, 1, QStringLiteral("#ffffff")));
    if (path == u"/zvrk/stat/popup.html")
        return htmlReply(page(QStringLiteral("Статистика посещений")));
    if (path == u"/zvrk/ad.html")
        return htmlReply(page(QStringLiteral("Реклама")));
    if (path == str(HomeSite::UpdatePath))
        // The program reads every digit of this page's text: no digits but the build number.
        return htmlReply(page((switches.updateBuild.isEmpty()
                                   ? QStringLiteral("Сведения об обновлениях временно недоступны.")
                                   : str(HomeSite::UpdateMarker) + switches.updateBuild) +
                              popup));
    // The download answers with a short octet-stream body and a Content-Disposition header naming
    // zvrk.exe, so a browser offers to save it as a file.
    if (path == str(HomeSite::DownloadPath)) {
        Reply reply{200,
                    QByteArrayLiteral("application/octet-stream"),
                    QByteArrayLiteral("MZ zovrik-gatesim stand-in for the program download\n"),
                    {}};
        reply.headers.append({QByteArrayLiteral("Content-Disposition"),
                              QByteArrayLiteral("attachment; filename=\"zvrk.exe\"")});
        return reply;
    }
    // Any path not matched above gets this 404 page, without the popup script.
    return htmlReply(page(QStringLiteral("Страница не найдена.")), 404);
}
