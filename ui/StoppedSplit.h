#pragma once
// After a split that stopped (Abort, a No, a failure) with whole pieces on
// the disk: the second box, which says where they are and that they are no
// whole set, and deletes them on Yes (only those on the disk in the drive
// when the split spanned disks; when none is on it, the box only says so).

namespace tavrin {
class TCutThread;
}

void OfferToDeleteStoppedPieces(const tavrin::TCutThread& worker);
