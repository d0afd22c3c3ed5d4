#include "text/Language.h"

#include <atomic>
#include <vector>

namespace tavrin {

namespace {

// Set before the workers start, read by them: atomic, so that a test that
// switches it between two runs is no data race.
std::atomic<TLanguage> CurrentLanguage{TLanguage::Japanese};

}  // namespace

void SetLanguage(TLanguage language) { CurrentLanguage.store(language, std::memory_order_relaxed); }

TLanguage Language() { return CurrentLanguage.load(std::memory_order_relaxed); }

std::string Say(const TText& text) { return Language() == TLanguage::English ? text.En : text.Ja; }

std::string Say(const TText& text, std::initializer_list<std::string_view> values) {
  const std::string pattern = Say(text);
  const std::vector<std::string_view> given(values);
  std::string result;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (index < given.size()) {
        result += given[index];
        i += 2;
        continue;
      }
    }
    result += pattern[i];
  }
  return result;
}

}  // namespace tavrin
