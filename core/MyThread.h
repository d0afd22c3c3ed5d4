#pragma once
// The split and join workers (CutThread.h, PasteThread.h). Neither ever
// writes over its source, and neither leaves a half-written piece, target or
// temporary file behind.

#include "CutThread.h"
#include "PasteThread.h"
#include "RepairThread.h"
#include "VerifyThread.h"
