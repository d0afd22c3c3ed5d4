// Code page 932 through glibc's iconv "CP932".

#include "platform/CodePage.h"

#include <iconv.h>

namespace tavrin::os {

namespace {

// An iconv handle per direction and thread, opened at first use: a batch
// text converts every piece name, both ways.
class THandle {
public:
  THandle(const char* to, const char* from) : FHandle(::iconv_open(to, from)) {}
  ~THandle() {
    if (Ok()) ::iconv_close(FHandle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  bool Ok() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return FHandle; }

private:
  iconv_t FHandle;
};

// One conversion of a whole text; nullopt when a character has no form there.
std::optional<std::string> Convert(const THandle& converter, std::string_view text) {
  if (!converter.Ok()) return std::nullopt;
  const iconv_t handle = converter.Get();
  ::iconv(handle, nullptr, nullptr, nullptr, nullptr);  // a fresh start, whatever failed before
  std::string input(text);
  std::string output(text.size() * 3 + 8, '\0');  // neither way takes more than three times the bytes
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  const bool ok = ::iconv(handle, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                  ::iconv(handle, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
  if (!ok) return std::nullopt;
  output.resize(output.size() - outLeft);
  return output;
}

}  // namespace

std::optional<std::string> ToCodePage932(std::string_view utf8) {
  thread_local const THandle toCp932("CP932", "UTF-8");
  thread_local const THandle fromCp932("UTF-8", "CP932");
  auto cp932 = Convert(toCp932, utf8);
  if (!cp932) return std::nullopt;
  const auto back = Convert(fromCp932, *cp932);
  if (!back || *back != utf8) return std::nullopt;
  return cp932;
}

}  // namespace tavrin::os
