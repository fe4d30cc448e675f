#pragma once

#include "browser/embeddedwb.h"

// The options of the two controls that work a gateway's page, on one profile: the hidden gateway
// browser, which loads the page without its pictures, and the captcha pane, which shows the
// picture the page names, with the page's cookie.
inline constexpr BrowserOptions GatewayBrowserOptions{.loadImages = false,
                                                      .refuseNewWindows = true};
inline constexpr BrowserOptions CaptchaPaneOptions{.loadImages = true,
                                                   .playMedia = true,
                                                   .allowTextSelection = false,
                                                   .refuseNewWindows = true,
                                                   .plainImageDocuments = true};
