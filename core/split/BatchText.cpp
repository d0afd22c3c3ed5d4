#include "split/BatchText.h"

#include "platform/CodePage.h"
#include "platform/SmallFiles.h"
#include "sets/NumberedSet.h"
#include "text/Language.h"
#include "text/PathScan.h"

#include <optional>

namespace tavrin {

namespace {

// A join line ends after the first piece that takes it past this many bytes
// (code page 932 bytes, as the command processor counts them).
constexpr std::size_t LineLimit = 200;

const char* const CrLf = "\r\n";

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
std::optional<std::string> BatchName(const std::string& name) {
  for (unsigned char c : name) {
    if (IsForbiddenByte(c)) return std::nullopt;
  }
  const auto converted = os::ToCodePage932(name);
  if (!converted) return std::nullopt;
  const std::string& output = *converted;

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
  return Say({"ファイル名「{1}」はバッチファイルに書き込めないため、バッチファイルを作成できません。",
              "The name \"{1}\" can't be written into a batch file, so no batch file can be made."},
             {name});
}

}  // namespace

TBatchText BuildBatchText(const std::vector<std::string>& pieces, const std::string& joinedName) {
  TBatchText result;
  if (pieces.empty()) return result;

  const std::string joinedFileName = FileNamePart(joinedName);
  const auto joined = BatchName(joinedFileName);
  if (!joined) {
    result.Error = RefusedNameMessage(joinedFileName);
    return result;
  }

  std::string text;
  std::string line = "copy /b ";
  bool longForm = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto piece = BatchName(pieces[i]);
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

bool BatchJoinsPieces(std::string_view text, const std::vector<std::string>& pieces) {
  // The quoted names in order, the work files left out: the pieces, then
  // the joined file (BuildBatchText's order in both its forms).
  std::vector<std::string> names;
  for (std::size_t at = text.find('"'); at != std::string_view::npos; at = text.find('"', at)) {
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string_view::npos) return false;
    const std::string name(text.substr(at + 1, end - at - 1));
    if (name != "_tvwork1" && name != "_tvwork2") names.push_back(name);
    at = end + 1;
  }
  if (names.size() != pieces.size() + 1) return false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto piece = BatchName(FileNamePart(pieces[i]));
    if (!piece || *piece != names[i]) return false;
  }
  return true;
}

std::string ProposedBatchName(const std::string& sourcePath) {
  return SetStemOf(sourcePath) + ".bat";
}

std::string SaveFailureText(const std::string& kind, const std::string& path, const os::TFileError& error) {
  return Say({"{1}「{2}」を作成できませんでした。\n", "Could not write the {1} \"{2}\".\n"}, {kind, path}) + error.what();
}

std::string SaveBatchFile(const std::string& path, const std::string& text) {
  const std::optional<os::TFileError> error = os::SaveTextFile(path, text + CrLf);
  return error ? SaveFailureText(Say({"バッチファイル", "batch file"}), path, *error) : std::string();
}

}  // namespace tavrin
