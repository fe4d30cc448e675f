#pragma once

#include <QString>

// What a gateway answers to a form submission.
struct Answer
{
    QString name;     // for the control record: "success", "badcode", "error1", "error2", "unknown"
    QString sentence; // the answer page's text
};

// Answer numbers that a submission can ask for instead of the code check: N >= 1 is the gateway's
// N-th phrase besides success and bad code; 0, or a number the gateway has no phrase for, is a
// page without any known phrase. None is -1.
constexpr int NoRequestedAnswer = -1;

// A success as a gateway whose answers changed words it: none of any gateway's phrases occurs.
inline constexpr char16_t ReworkedSuccess[] = u"Готово: SMS передано оператору.";

// A phone field ending in six zeros and a digit N asks for answer number N.
int reservedNumberAnswer(const QString& phoneField);

// The answer of the gateway with this id: the requested answer number if any, otherwise success
// or the bad-code phrase by the code check.
Answer chooseAnswer(const QString& siteId, bool codeOk, int requested);
