#include "ConsolePorts.h"

#include <cstdio>
#include <string>

namespace tavrin::bench {

void TConsoleView::SetMessage(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void TConsoleView::SetProgress(std::int64_t, std::int64_t) {}

int TConsoleView::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  int answer = IDOK;
  // A question takes its default: Yes (go on overwriting), or No where No is
  // the default (joining a set its checksum file calls incomplete).
  if ((flags & 0x0F) == MB_YESNO) answer = (flags & MB_DEFBUTTON2) != 0 ? IDNO : IDYES;
  if ((flags & 0x0F) == MB_OKCANCEL) answer = IDCANCEL;
  std::fprintf(stderr, "[%s] %s -> %d\n", caption.c_str(), text.c_str(), answer);
  return answer;
}

}  // namespace tavrin::bench
