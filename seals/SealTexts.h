#pragma once
// The seal code's language-text numbers live in seals/record/, where the
// seal object's parts below seals/ reach them; this name stays for the
// files that still include it here.

#include "seals/record/SealTexts.h"
