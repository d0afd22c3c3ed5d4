/*
 * Builds temporary names from a fixed prefix plus random letters or digits, and recognises file
 * names of exactly that shape.
 */
#include "platform/TempName.h"

#include "text/PathScan.h"

#include <cstdint>
#include <random>

namespace tavrin::os {

namespace {

constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string RandomSuffix() {
  // Seeded once per thread from two random_device draws, so threads never share one generator.
  thread_local std::mt19937_64 random{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                      std::random_device{}()};
  std::string suffix(TemporarySuffixLength, ' ');
  // The modulus is 62, the array's length less its terminating zero.
  for (char& c : suffix) c = Letters[random() % (sizeof Letters - 1)];
  return suffix;
}

}  // namespace

std::string TemporaryName(const std::string& folder) {
  return WithTrailingSeparator(folder) + TemporaryPrefix + RandomSuffix();
}

bool IsTemporaryName(const std::string& name) {
  const std::string prefix = TemporaryPrefix;
  // A wrong length or a missing prefix fails before any character is checked.
  if (name.size() != prefix.size() + TemporarySuffixLength || name.rfind(prefix, 0) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (std::string_view(Letters).find(name[i]) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace tavrin::os
