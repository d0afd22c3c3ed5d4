#pragma once
// Shortening a path to fit a width, for the status bar. Pure: the caller
// passes the measure (pixels of a text in its font), so it runs without a screen.

#include <functional>
#include <string>

#include "text/PathScan.h"

namespace tavrin {

using TTextWidth = std::function<int(const std::string& text)>;

// The first of these whose width is at most `maxWidth`:
//   C:\work\data\2000\big.iso     /home/me/data/big.iso
//   C:\...\data\2000\big.iso      /.../me/data/big.iso
//   C:\...\2000\big.iso           /.../data/big.iso
//   C:\...\big.iso                /.../big.iso
//   ...\big.iso                   .../big.iso
//   big.iso                       big.iso   (returned even when still too wide)
// A path without a folder between its root and its name skips the "\...\" forms.
std::string FitPathToWidth(const std::string& path, int maxWidth, const TTextWidth& width,
                           const TPathDialect& dialect = NativeDialect());

}  // namespace tavrin
