#pragma once

#include <QString>

struct Gateway;
class TEmbeddedWB;

// The captcha picture's address in the page now in the gateway browser: the first image whose
// address, upper-cased, contains the gateway's captcha pattern, upper-cased, and is a web
// address (http or https: never a file or a script the page offers); given back in the page's
// own letter case. Empty when there is none, and when the page fails under the search
// before one is found.
QString findCaptchaUrl(TEmbeddedWB& browser, const Gateway& gateway);
