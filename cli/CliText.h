#pragma once
// tavrin-cli's own texts: Japanese under a Japanese locale, English
// otherwise. The workers' boxes and lines come from the core in the same
// language: CliMain sets the core's (Language.h) from JapaneseLocale().

#include <string>

namespace tavrin::cli {

// Whether the user's locale is Japanese: the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty begins with "ja" (on Windows, without
// any of them, the user's interface language).
bool JapaneseLocale();

// `english` or `japanese`, after JapaneseLocale() (asked once).
const char* Text(const char* english, const char* japanese);

}  // namespace tavrin::cli
