#pragma once
// Moved down to the lowest layer, where every part of the program can reach it.
#include "qfUnits/ErrorLog.h"
