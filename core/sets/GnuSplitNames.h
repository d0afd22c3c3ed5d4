#pragma once
// The names GNU split gives its pieces when it is given no prefix: "x" and
// a suffix of two letters (xaa, xab ... xyz) or, with -d, two digits (x00
// ... x89). When a width runs out, split widens the suffix and keeps the
// last letter or digit in the prefix: after xyz come xzaaa ... xzyzz, then
// xzzaaaa; after x89 come x9000 ... x9899, then x990000. Pure functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct TGnuSplitName {
  bool Digits = false;     // x00 ... (split -d) rather than xaa ...
  std::int64_t Index = 0;  // the piece's place in the run, from 0
};

// The place of the file name `name` in a run of GNU split's default names.
std::optional<TGnuSplitName> ParseGnuSplitName(std::string_view name);

// The name at `index` of the run ("xaa" for 0 and letters, "x9000" for 90
// and digits).
std::string GnuSplitName(std::int64_t index, bool digits);

// The run of GNU split's pieces that `path` belongs to, from xaa (or x00)
// up to the first name missing, in the path's folder; `exists` says whether
// a path is a file that can be added. Empty when `path` is no such name or
// the run from the first one does not reach it.
std::vector<std::string> GnuSplitRun(const std::string& path,
                                     const std::function<bool(const std::string& path)>& exists);

}  // namespace tavrin
