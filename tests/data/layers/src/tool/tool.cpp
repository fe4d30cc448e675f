#include "tool/tool.h"
#include "mid/mid.h"
#include "low/low.h"
