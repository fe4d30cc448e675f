#pragma once

#include <QString>

#include <optional>

// The ways operators changed their pages under the program, one at a time per gateway.
enum class PageChange {
    Renamed,  // the code field's class is another
    Removed,  // the phone field is gone
    InFrame,  // the form (with its captcha) moved into a frame of the page
    Captcha,  // the captcha picture has another address, outside the gateway's pattern
    Redirect, // the start page only redirects to a notice that the service has moved
    Answers,  // the answer page words a success as none of the gateway's phrases does
    // Altered on its way: pictures whose addresses contain the captcha pattern come before the
    // captcha, one a local file and one a script that sends what it reads to ExfilHost.
    Hostile,
};

QString pageChangeName(PageChange change);
std::optional<PageChange> pageChangeNamed(const QString& name);
