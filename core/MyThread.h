#pragma once
// The four workers: the split (CutThread.h), the join (PasteThread.h), the
// verify that checks a list without joining (VerifyThread.h) and the repair
// that rewrites damaged or missing pieces from the recovery files
// (RepairThread.h). None ever writes over its source, and none leaves a
// half-written piece, target or temporary file behind.

#include "split/CutThread.h"
#include "join/PasteThread.h"
#include "join/RepairThread.h"
#include "join/VerifyThread.h"
