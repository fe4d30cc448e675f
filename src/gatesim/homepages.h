#pragma once

#include "gatesim/reply.h"

#include <QString>

// The program's home site: picture banners 1 to 4, the text banner, the usage counter (which
// tries to open windows), the update page with its build number, the download.
// updateBuild: the digits behind the update page's marker; empty: a page without the marker.
Reply homeSiteReply(const QString& path, const QString& updateBuild);
