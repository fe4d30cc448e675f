#pragma once

#include "rules/numbercheck.h"

// The entry editor's check of its fields before it accepts them: the main window's number
// check with its messages and fields at fault, except that the length of the number comes
// before the operator.
NumberCheck checkBookEntry(int operatorIndex, int regionIndex, const QString& number);
