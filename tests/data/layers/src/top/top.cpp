#include "top/top.h"

#include "side/side.h"
#include "tool/tool.h"
#include "gone/gone.h"
#include "ui_top.h"
  #  include "low/low.h"
