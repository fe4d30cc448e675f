#pragma once

#include <QString>

struct GatewaySite;

// The simulated gateways' pages as HTML. Every page starts with the site's logo and the decoy
// picture (neither matches the captcha pattern) and a search box, all before the form.

// Paths every gateway site serves besides its start page, answer page and captcha.
constexpr char16_t LogoPath[] = u"/img/logo.gif";
constexpr int FrameCount = 2;
QString framePath(int n); // n = 1..FrameCount

// The start page. Framed, it carries FrameCount inline frames after the form; the form and the
// captcha stay in the top document.
QString startPageHtml(const GatewaySite& site, bool framed);
QString framePageHtml(const GatewaySite& site, int n);
QString answerPageHtml(const GatewaySite& site, const QString& sentence);
