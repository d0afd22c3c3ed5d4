#pragma once
// The language of the texts the core gives the user. The window speaks
// Japanese, always; tavrin-cli speaks Japanese under a Japanese locale and
// English otherwise, and sets that once at its start, before any worker
// runs. Every text the core shows or prints is a TText with both forms, and
// is put into words by Say when it is made.
//
// Words that scripts read (OK, DAMAGED, REBUILT ...) and the bytes the
// program writes for other programs (checksum files, batch files, shell
// scripts) are no texts of this kind: they never change with the language.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrin {

enum class TLanguage { Japanese, English };

// Japanese until a console says otherwise. Safe to call from any thread.
void SetLanguage(TLanguage language);
TLanguage Language();

// A text in both languages, UTF-8. "{1}", "{2}" ... stand for the values
// Say fills in, so that each language can put them where its grammar wants.
struct TText {
  const char* Ja;
  const char* En;
};

// The text in the current language.
std::string Say(const TText& text);
// The same with {1}, {2} ... replaced by `values` in order (at most nine).
//   Say({"{1} 個のファイル", "{1} files"}, {"3"}) -> "3 個のファイル"
std::string Say(const TText& text, std::initializer_list<std::string_view> values);

// Sets the language for the life of the object, then restores the one
// before (for tests).
class TLanguageScope {
public:
  explicit TLanguageScope(TLanguage language) : FOld(Language()) { SetLanguage(language); }
  ~TLanguageScope() { SetLanguage(FOld); }
  TLanguageScope(const TLanguageScope&) = delete;
  TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
  TLanguage FOld;
};

}  // namespace tavrin
