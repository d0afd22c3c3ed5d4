#pragma once
// The program's one rule for temporary names: "tmp" and six random letters
// or digits, in the folder where the file will live. The signal clean-up and
// the tests know a temporary by it.

#include <string>

namespace tavrin::os {

inline constexpr char TemporaryPrefix[] = "tmp";
inline constexpr std::size_t TemporarySuffixLength = 6;

// A fresh candidate name of the rule in `folder` (not yet checked as free).
std::string TemporaryName(const std::string& folder);

// Whether a file name (no folder) follows the rule.
bool IsTemporaryName(const std::string& name);

}  // namespace tavrin::os
