#pragma once
// The split and join workers (CutThread.h, PasteThread.h). Neither ever
// writes over its source, and neither leaves a half-written piece, target or
// temporary file behind.

#include "split/CutThread.h"
#include "join/PasteThread.h"
#include "join/RepairThread.h"
#include "join/VerifyThread.h"
