#pragma once

#include "gatesim/reply.h"
#include "gatesim/switches.h"

#include <QString>

// The program's home site: picture banners 1 to 4, the text banner, the usage counter (which
// tries to open windows), the update page with its build number (switches.updateBuild; none: a
// page without the marker), the download. With switches.popups the banner, text banner and update
// pages open a window as they load, as advertising pages do.
Reply homeSiteReply(const QString& path, const Switches& switches);
