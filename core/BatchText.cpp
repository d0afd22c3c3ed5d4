#include "BatchText.h"

#include "Os.h"
#include "PathScan.h"

#include <cerrno>
#include <iconv.h>
#include <optional>

namespace tavrin {

namespace {

// A join line ends after the first piece that takes it past this many bytes
// (code page 932 bytes, as the command processor counts them).
constexpr std::size_t LineLimit = 200;

const char* const CrLf = "\r\n";

// UTF-8 to code page 932 through glibc's "CP932", opened once per text.
class TConverter {
 public:
  TConverter() : FHandle(iconv_open("CP932", "UTF-8")) {}
  ~TConverter() {
    if (Ok()) iconv_close(FHandle);
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  bool Ok() const { return FHandle != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return FHandle; }

 private:
  iconv_t FHandle;
};

// Characters that a Windows file name can't hold. In a batch line they would
// end the quotes (") or make copy read the name as something else: a wildcard
// (* ?), a folder or drive (\ / :), a redirection (< > |), a line break.
bool IsForbiddenByte(unsigned char c) {
  switch (c) {
    case '"': case '*': case '?': case '\\': case '/': case ':': case '<': case '>': case '|':
      return true;
    default:
      return c < 0x20;
  }
}

// Converts one name from the native UTF-8 to code page 932 and makes it safe
// inside double quotes ("%" doubled); nullopt when it can't be written so.
std::optional<std::string> BatchName(const TConverter& converter, const std::string& name) {
  for (unsigned char c : name) {
    if (IsForbiddenByte(c)) return std::nullopt;
  }
  std::string input = name;
  std::string output(name.size() * 2 + 8, '\0');  // CP932 never takes more bytes than UTF-8
  char* in = input.data();
  std::size_t inLeft = input.size();
  char* out = output.data();
  std::size_t outLeft = output.size();
  if (iconv(converter.Handle(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  output.resize(output.size() - outLeft);

  // Walk by characters: a single byte 0x5C here came from "¥", which code page
  // 932 writes as "\" (a folder separator to the command processor); a trail
  // byte 0x5C of a double-byte character is harmless.
  std::string safe;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto c = static_cast<unsigned char>(output[i]);
    if (WindowsDialect.IsLeadByte(c) && i + 1 < output.size()) {
      safe += output[i];
      safe += output[++i];
      continue;
    }
    if (IsForbiddenByte(c)) return std::nullopt;
    if (c == '%') safe += '%';  // the command processor reads "%%" as one "%"
    safe += output[i];
  }
  return safe;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string RefusedNameMessage(const std::string& name) {
  return "ファイル名「" + name + "」はバッチファイルに書き込めないため、バッチファイルを作成できません。";
}

}  // namespace

TBatchText BuildBatchText(const std::vector<std::string>& pieces, const std::string& joinedName) {
  TBatchText result;
  if (pieces.empty()) return result;

  const std::string joinedFileName = FileNamePart(joinedName);
  const TConverter converter;
  if (!converter.Ok()) {
    result.Error = "文字コード CP932 への変換が使えないため、バッチファイルを作成できません。";
    return result;
  }
  const auto joined = BatchName(converter, joinedFileName);
  if (!joined) {
    result.Error = RefusedNameMessage(joinedFileName);
    return result;
  }

  std::string text;
  std::string line = "copy /b ";
  bool longForm = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto piece = BatchName(converter, pieces[i]);
    if (!piece) {
      result.Error = RefusedNameMessage(pieces[i]);
      return result;
    }
    line += Quoted(*piece);
    if (i + 1 == pieces.size()) {
      text += line + " " + Quoted(*joined);
    } else if (line.size() <= LineLimit) {
      line += "+";
    } else {
      longForm = true;
      text += line + " \"_tvwork1\"" + CrLf;
      text += std::string("copy \"_tvwork1\" \"_tvwork2\"") + CrLf;
      line = "copy /b \"_tvwork2\"+";
    }
  }
  if (longForm) text += std::string(CrLf) + "Del \"_tvwork1\"" + CrLf + "Del \"_tvwork2\"";
  result.Text = std::move(text);
  return result;
}

std::string ProposedBatchName(const std::string& sourcePath) {
  return ReplaceExtension(FileNamePart(sourcePath), ".bat");
}

// The file is written beside the chosen path and renamed onto it: a failure
// (a full disk, say) leaves no half-written batch file that looks complete,
// and an existing file that the user agreed to replace keeps its old contents.
std::string SaveBatchFile(const std::string& path, const std::string& text) {
  const int err = os::ReplaceFileContents(path, text + CrLf);
  if (err == 0) return {};
  return "バッチファイル「" + path + "」を作成できませんでした。\n" + os::ErrorText(err);
}

}  // namespace tavrin
