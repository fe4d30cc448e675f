#pragma once

#include "gatesim/pagechange.h"

#include <QString>

#include <optional>

struct GatewaySite;

// The simulated gateways' pages as HTML. Every page starts with the site's logo and the decoy
// picture (neither matches the captcha pattern) and a search box, all before the form.

// Paths every gateway site serves besides its start page, answer page and captcha.
constexpr char16_t LogoPath[] = u"/img/logo.gif";
constexpr int FrameCount = 2;
QString framePath(int n); // n = 1..FrameCount
// Where a changed page has its form (InFrame), the notice it redirects to (Redirect), and the
// captcha's other address (Captcha); see pagechange.h.
constexpr char16_t FormFramePath[] = u"/frames/form.html";
constexpr char16_t MovedPath[] = u"/moved/";
constexpr char16_t MovedFormPath[] = u"/sms-new/"; // where the form went (Redirect)
constexpr char16_t MovedCaptchaPath[] = u"/pictures/code.png";
// Where a hostile page's script would send what it read (Hostile).
constexpr char16_t ExfilHost[] = u"exfil.gatesim.test";

// The start page. Framed, it carries FrameCount inline frames after the form; the form and the
// captcha stay in the top document. Changed, it is changed that way (a redirect is the server's).
QString startPageHtml(const GatewaySite& site, bool framed,
                      std::optional<PageChange> change = std::nullopt);
QString framePageHtml(const GatewaySite& site, int n);
// The frame a form moved into, with the form as changed (only InFrame puts it there).
QString formFrameHtml(const GatewaySite& site);
QString movedPageHtml(const GatewaySite& site);
QString answerPageHtml(const GatewaySite& site, const QString& sentence);
