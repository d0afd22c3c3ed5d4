/*
 * Finds the pieces an earlier, longer split left past a new set's end, and builds the question
 * that offers to remove them. LeftoverPieces probes names one index at a time until one is missing
 * or is not a file. LeftoverPiecesQuestion then groups the names it found into runs of consecutive
 * numbers for the text.
 */
#include "split/LeftoverPieces.h"

#include "sets/MyData.h"
#include "sets/NumberedSet.h"
#include "text/Language.h"
#include "split/PiecePlan.h"

namespace tavrin {

std::vector<std::string> LeftoverPieces(const os::TSystem& system, const std::string& folder,
                                        const std::string& source, std::int64_t count, const os::TFileId& sourceId,
                                        int firstNumber) {
  // A name counts only when it is a file that is not the source itself, matched by file identity,
  // so the source is never offered for removal whatever its name.
  const auto isLeftover = [&](const std::string& name) {
    const std::string path = folder + name;
    return system.KindOf(path) == os::TKind::File && os::IdOf(path) != sourceId;
  };
  std::vector<std::string> names;
  // Only a set numbered from 1 with at least one piece checks for an old name.000, and it goes
  // first in the list.
  if (firstNumber > 0 && count > 0) {
    const std::string zero = PieceName(source, 0);
    if (isLeftover(zero)) names.push_back(zero);
  }
  // The probe stops at the first gap: with count 4, data.004 to data.013 present and data.014
  // absent, it gathers ten names, and a data.020 past the gap is not found.
  for (std::int64_t index = count;; ++index) {
    const std::string name = PieceName(source, index, firstNumber);
    if (!isLeftover(name)) break;
    names.push_back(name);
  }
  return names;
}

std::string LeftoverPiecesQuestion(const std::vector<std::string>& names) {
  // No names give an empty question.
  if (names.empty()) return {};
  // Runs of consecutive numbers: name.000 of a set from 0 stands apart from
  // the pieces past the new last one.
  std::string which;
  std::size_t start = 0;
  // i runs one past the end so that the last run is closed too; a name that does not parse ends
  // its run. For data.000, data.004 and data.005 this gives "data.000, data.004 to data.005".
  for (std::size_t i = 1; i <= names.size(); ++i) {
    TNumberedPiece previous, next;
    const bool runGoesOn = i < names.size() && ParseNumberedPiece(names[i - 1], previous) &&
                           ParseNumberedPiece(names[i], next) && next.Number == previous.Number + 1;
    if (runGoesOn) continue;
    if (!which.empty()) which += Say({"、", ", "});
    which += i - 1 == start ? names[start] : Say({"{1} ～ {2}", "{1} to {2}"}, {names[start], names[i - 1]});
    start = i;
  }
  return Say({"分割先のフォルダに、以前の分割で作られた {1} の古い分割したファイルが {2} 個残っています。削除しますか。",
              "The destination folder still holds {2} piece(s) of an earlier split, {1}. Remove them?"},
             {which, CommaStr(static_cast<std::int64_t>(names.size()))});
}

}  // namespace tavrin
