#pragma once
// The target a join proposes in its save dialog: the file the list's set was
// split from, in the set's folder.

#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct TProposedTarget {
  std::string Folder;  // the set's folder as the join list shows it ("/d")
  std::string Name;    // a file name, never a path
};

// For a list that is one numbered set (CommonSetOrigin): the original name
// that the set's STEM.crc gives, its file-name part only (the file may come
// from elsewhere: no folder in it may steer the dialog), else the stem's
// name ("big" for big.000 ...). nullopt for any other list.
std::optional<TProposedTarget> ProposedJoinTarget(const std::vector<std::string>& paths);

}  // namespace tavrin
