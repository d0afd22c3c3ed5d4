#pragma once
// The pieces an earlier split left in a folder after a new, shorter split of
// the same source: data.004 ... data.013 beside a new data.000 ... data.003.
// With them the folder reads as one longer set (the set command, a join of
// the folder's pieces, `cat data.*`), so the split names them and offers to
// remove them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/System.h"

namespace tavrin {

// The piece names of `source` in `folder` (with its trailing separator)
// numbered from `count` on (after the new set's last piece), one after
// another while each is a file, never the source itself (`sourceId`). A set
// numbered from 1 (`firstNumber`) also leaves name.000 of an earlier set
// from 0, which would start the set again for the set command: it comes
// first.
std::vector<std::string> LeftoverPieces(const os::TSystem& system, const std::string& folder,
                                        const std::string& source, std::int64_t count, const os::TFileId& sourceId,
                                        int firstNumber = 0);

// The question that names them (default No): "分割先のフォルダに、以前の分割で作られた
// data.004 ～ data.013 の古い分割したファイルが 10 個残っています。削除しますか。"
// A lone name.000 before the rest is named apart: "data.000、data.004 ～ data.013".
std::string LeftoverPiecesQuestion(const std::vector<std::string>& names);

}  // namespace tavrin
