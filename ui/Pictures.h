#pragma once
// The program's small pictures, drawn in code so that they stay sharp at any
// device pixel ratio: each icon holds a 1x and a 2x pixmap.

#include <QIcon>

#include "join/RowMarks.h"

namespace tavrin {

// imlIcon picture 0: a document page, 16 x 16 (every row of both lists).
QIcon DocumentIcon();
// The same page with a badge: a row a check found damaged or missing.
QIcon MarkedDocumentIcon(TRowMark mark);

// imlDoc: 12 x 12 page pictures of the status bar.
enum TPagePicture { PictureCut = 0, PicturePaste = 1 };
QIcon PageIcon(TPagePicture picture);
constexpr int PagePictureSize = 12;

// The application icon (16 x 16 and 32 x 32 and larger), used when no icon
// file is installed.
QIcon ApplicationIcon();

}  // namespace tavrin
