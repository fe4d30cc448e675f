#pragma once

#include <QString>

// Decides the outcome of a send from the visible text of the gateway's answer page. Each gateway
// has an ordered list of phrases; a phrase either marks the message as accepted or names a reason
// for failure. Every phrase is tested, as an exact case-sensitive substring: the result is true
// when an acceptance phrase occurs, and `statusText` gets the message of the last failure phrase
// that occurs (it is left alone when none does). The region counts only for MegaFon; a key
// without a gateway recognises nothing.
bool ClassifyAnswer(int operatorIndex, int regionIndex, const QString& pageText,
                    QString& statusText);
