#pragma once

#include <QString>
#include "mid/mid.h"
