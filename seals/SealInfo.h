#pragma once
// The seal record lives in the lowest seal layer, seals/record/, where the
// seal object's parts below seals/ reach it; this name stays for the files
// that still include it here.

#include "seals/record/SealInfo.h"
