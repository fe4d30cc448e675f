#pragma once

#include "platform/codepage.h"

// Code page 1251 bytes of a text written readably in the test source.
inline QByteArray cp(const char16_t* text) { return toCp1251(QString::fromUtf16(text)); }
