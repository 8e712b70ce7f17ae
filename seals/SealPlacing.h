#pragma once
// The pieces placing a seal is made of live in seals/place/; this name stays
// for the files that still include them here.

#include "seals/place/SealPlacing.h"
