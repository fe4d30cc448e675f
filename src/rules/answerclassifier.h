#pragma once

#include "rules/catalogue.h"

#include <QString>

// Decides the outcome of a send from the visible text of the gateway's answer page. Each gateway
// has an ordered list of phrases; a phrase either marks the message as accepted or names a reason
// for failure. Every phrase is tested, as an exact case-sensitive substring: the result is true
// when an acceptance phrase occurs, and `statusText` gets the message of the last failure phrase
// that occurs (it is left alone when none does). The region counts only for an operator with
// regions; a key without a gateway recognises nothing.
bool ClassifyAnswer(int operatorIndex, int regionIndex, const QString& pageText,
                    QString& statusText);

// The phrases a built-in gateway of that name is made with.
QList<AnswerPhrase> builtInAnswers(const QString& gatewayName);

// The status text of a wrong captcha code, which several gateways' phrases give.
extern const QString BadCodeText;
