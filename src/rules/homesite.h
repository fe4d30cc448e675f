#pragma once

// The program's home web site: banners, text banner, usage counter, update page and download.
// Plain HTTP on the default port.
namespace HomeSite {
constexpr char16_t Host[] = u"www.orvanta.ru";

// Picture banner N (1..4) is BannerPathPrefix + N + BannerPathSuffix.
constexpr char16_t BannerPathPrefix[] = u"/zvrk/rb";
constexpr char16_t BannerPathSuffix[] = u".html";
constexpr char16_t TextBannerPath[] = u"/zvrk/rbtxt.html";
constexpr char16_t CounterPath[] = u"/zvrk/stat/index.html";
constexpr char16_t UpdatePath[] = u"/zvrk/update.html";
constexpr char16_t DownloadPath[] = u"/zvrk/zvrk.exe";

// The update page's visible text carries this marker directly followed by the newest build number.
constexpr char16_t UpdateMarker[] = u"APP_BUILT_VERSION_";
} // namespace HomeSite
