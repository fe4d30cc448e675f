#pragma once

class QUrl;

// An address of the web: http or https. Addresses that come from a page (a captcha picture's)
// are loaded only when they are one: pages travel over plain http, and a file: or javascript:
// address taken from one would let whoever altered the page reach the user's files.
bool isWebAddress(const QUrl& url);
