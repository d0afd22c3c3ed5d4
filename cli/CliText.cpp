/*
 * Picks each CLI text in Japanese or English, deciding once from the locale environment variables
 * or, on Windows, the user interface language.
 */
#include "CliText.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace tavrin::cli {

bool JapaneseLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first set, non-empty variable alone decides: LC_ALL=C with LANG=ja_JP gives false.
    if (value != nullptr && *value != '\0') return std::strncmp(value, "ja", 2) == 0;
  }
#ifdef _WIN32
  return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
#else
  return false;
#endif
}

const char* Text(const char* english, const char* japanese) {
  static const bool japaneseLocale = JapaneseLocale();
  return japaneseLocale ? japanese : english;
}

}  // namespace tavrin::cli
