#pragma once

#include "low/low.h"
#include "side/side.h"
