#include "split/ShellScript.h"

#include "recovery/RecoveryPlan.h"
#include "recovery/SetChoice.h"
#include "sets/NumberedSet.h"
#include "text/PathScan.h"

namespace tavrin {

namespace {

// Lines of names are broken before they pass this many bytes.
constexpr std::size_t LineWidth = 80;

std::string Quoted(const std::string& name) {
  std::string quoted = "'";
  for (char c : name) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

bool HasLineBreak(const std::string& name) { return name.find('\n') != std::string::npos; }

std::string RefusedNameMessage(const std::string& name) {
  return "ファイル名「" + name + "」はシェルスクリプトに書き込めないため、シェルスクリプトを作成できません。";
}

// Called when a piece is missing or fails its check: with the set's
// recovery index there, par2cmdline (or Tavrin's join) rebuilds the piece.
std::string RepairHint(const std::string& par2Name) {
  return "hint() {\n"
         "  [ -f " + Quoted(par2Name) + " ] || return 0\n"
         "  printf '%s\\n' '分割したファイルは par2 で作り直せます:' >&2\n"
         "  printf '  par2 repair %s\\n' " + Quoted(par2Name) + " >&2\n"
         "  printf '%s\\n' '（Tavrin の結合でも作り直せます）' >&2\n"
         "}\n";
}

// The functions the piece lines call. printf, not echo: echo may read a
// backslash in a name as an escape. A piece is read through stdin, so that
// the sum tools see no name they could misread.
const char* const Functions =
    "fail() { printf '%s\\n' \"$1\" >&2; exit 1; }\n"
    "broken() { printf '%s\\n' \"$1\" >&2; hint; exit 1; }\n"
    "need() { [ -f \"$1\" ] || broken \"見つかりません: $1\"; }\n"
    "if command -v sha256sum >/dev/null 2>&1; then\n"
    "  sum() { sha256sum < \"$1\"; }\n"
    "else\n"
    "  sum() { shasum -a 256 < \"$1\"; }\n"
    "fi\n"
    "check() {\n"
    "  need \"$2\"\n"
    "  got=$(sum \"$2\") || broken \"読み込めません: $2\"\n"
    "  [ \"${got%% *}\" = \"$1\" ] || broken \"壊れています: $2\"\n"
    "}\n";

const char* const NoSumsText = "チェックサムがないため、分割したファイルが壊れていないか確認できません。";

// Appends `words` to `text` as one command, broken into continued lines
// before they pass LineWidth.
void AppendCommand(std::string& text, const std::string& head, const std::vector<std::string>& words,
                   const std::string& tail) {
  std::string line = head;
  bool lineHasWord = false;
  for (const std::string& word : words) {
    if (lineHasWord && line.size() + 1 + word.size() > LineWidth) {
      text += line + " \\\n";
      line = "  " + word;
    } else {
      line += " " + word;
    }
    lineHasWord = true;
  }
  text += line + tail + "\n";
}

}  // namespace

TShellScript BuildShellScript(const std::vector<std::string>& pieces, const std::string& joinedName,
                              const std::vector<std::string>& sha256) {
  TShellScript script;
  if (pieces.empty()) return script;
  const std::string joined = FileNamePart(joinedName);
  if (HasLineBreak(joined)) {
    script.Error = RefusedNameMessage(joined);
    return script;
  }
  for (const std::string& piece : pieces) {
    if (HasLineBreak(piece)) {
      script.Error = RefusedNameMessage(piece);
      return script;
    }
  }
  const bool sums = sha256.size() == pieces.size();

  std::string text = "#!/bin/sh\n";
  text += "cd -- \"$(dirname -- \"$0\")\" || exit 1\n";
  text += RepairHint(recovery::IndexFileName(SetStemOf(joined)));
  text += Functions;
  if (!sums) {
    text += "# The split made no checksums: the pieces can't be checked.\n";
    text += "printf '%s\\n' '" + std::string(NoSumsText) + "' >&2\n";
  }
  std::vector<std::string> quoted;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    quoted.push_back(Quoted(FileNamePart(pieces[i])));
    if (sums)
      AppendCommand(text, "check", {sha256[i], quoted.back()}, "");
    else
      text += "need " + quoted.back() + "\n";
  }
  const std::string target = Quoted(joined);
  // A folder (or a link to one) would take the file inside it.
  text += "[ -d " + target + " ] && fail \"フォルダです: \"" + target + "\n";
  // Its own file in this folder, gone on every way out but the last rename.
  text += "tmp=$(mktemp ./tmpXXXXXX) || exit 1\n";
  text += "trap 'rm -f -- \"$tmp\"' EXIT\n";
  text += "trap 'exit 1' HUP INT TERM\n";
  AppendCommand(text, "cat --", quoted, " > \"$tmp\" || exit 1");
  // The bits of any new file (mktemp makes it private).
  text += "chmod \"$(printf '%o' \"$((0666 & ~0$(umask)))\")\" \"$tmp\" || exit 1\n";
  text += "mv -f -- \"$tmp\" " + target + " || exit 1\n";
  script.Text = std::move(text);
  return script;
}

bool ScriptJoinsPiecesOf(std::string_view text, std::string_view stemName) {
  const std::string_view head = "#!/bin/sh\n";
  const std::string_view command = "\ncat --";
  const std::size_t at = text.find(command);
  if (!text.starts_with(head) || at == std::string_view::npos) return false;
  // The words of the command as AppendCommand wrote them: single-quoted
  // names ("'" as '\''), broken into continued lines, up to the redirection.
  std::size_t i = at + command.size();
  std::size_t names = 0;
  while (true) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\\' || text[i] == '\n')) {
      if (text[i] == '\\' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
      ++i;
    }
    if (i >= text.size() || text[i] != '\'') break;
    std::string name;
    while (i < text.size() && text[i] == '\'') {
      const std::size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return false;
      name.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
      if (text.substr(i, 3) == "\\''") {
        name += '\'';
        i += 2;  // past \' to the quote that opens the rest
      }
    }
    if (!recovery::IsPieceNameOf(name, stemName)) return false;
    ++names;
  }
  return names > 0 && text.substr(i).starts_with("> \"$tmp\"");
}

std::string ScriptPathForBatch(const std::string& batchPath) {
  return FolderPart(batchPath) + ReplaceExtension(FileNamePart(batchPath), ".sh");
}

}  // namespace tavrin
