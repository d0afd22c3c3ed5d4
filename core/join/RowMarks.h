#pragma once
// What a verify or a refused join found wrong with rows of the join list,
// for the list to mark them. Rows are named by path: rows added while the
// job ran are in the list too, and no row number of the job's list holds.

#include <string>
#include <vector>

namespace tavrin {

enum class TRowMark { Damaged, Missing };

struct TMarkedRow {
  std::string Path;
  TRowMark Mark = TRowMark::Damaged;
};

// The marked row's tooltip.
std::string RowMarkText(TRowMark mark);

// The rows of `files` (paths) whose file name is in `names`, marked `mark`.
void MarkRowsNamed(const std::vector<std::string>& files, const std::vector<std::string>& names, TRowMark mark,
                   std::vector<TMarkedRow>& marks);

}  // namespace tavrin
