#pragma once

#include "rules/catalogue.h"

#include <QString>

#include <span>

// One simulated operator gateway: the catalogue row it stands for and how its pages look. Hosts,
// start paths and captcha patterns come from the catalogue; the rest is the simulator's own.
struct GatewaySite
{
    int operatorIndex;
    int regionIndex;
    const char16_t* title;      // page heading
    const char16_t* colour;     // of the operator's pictures
    const char16_t* answerPath; // where the form posts
    const char16_t* captchaSrc; // the captcha picture's address as the page writes it
    const char16_t*
        decoySrc; // a picture before the captcha whose address nearly matches its pattern
    const char16_t*
        prefixLead; // prefix option values are this plus a number code; nullptr: no list
    // Posted field names by the role the program gives them; empty when the form has no such field.
    const char16_t* prefixName;
    const char16_t* phoneName;
    const char16_t* messageName;
    const char16_t* codeName;
    const char16_t* script; // the head's script, empty for none
    const char16_t* form; // the form's elements; %CAPTCHA% and %OPTIONS% are filled in when served

    const Gateway& gateway() const;
    // The gateway's name, in switches and in the control record.
    QString siteId() const { return gateway().name; }
    // The catalogue's rule: the picture address, upper-cased, contains the pattern, upper-cased.
    bool isCaptchaAddress(const QString& absoluteUrl) const;
};

std::span<const GatewaySite> gatewaySites();
const GatewaySite* siteForHost(const QString& host); // host compared ignoring case
const GatewaySite* siteForId(const QString& id);
