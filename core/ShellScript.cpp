/*
 * Builds a POSIX sh script that changes to its own folder, checks the pieces against the .sha256
 * file when it is there, and then concatenates the pieces into the joined file. Every name is
 * single-quoted. A name holding a line feed makes the script refused, with an error message in its
 * place.
 */
#include "ShellScript.h"

#include "PathScan.h"

namespace tavrin {

namespace {

// Lines of names are broken before they pass this many bytes.
constexpr std::size_t LineWidth = 80;

// Wraps the name in single quotes and writes each inner quote as '\''. For example, it's becomes
// 'it'\''s'.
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

// Called when a piece fails its check: with the set's recovery index
// there, par2cmdline (or Tavrin's join) rebuilds the piece from it.
std::string RepairHint(const std::string& par2Name) {
  // Defines a hint function that prints the par2 repair command to stderr, but only when the set's
  // .par2 file is present. The checks call it before they exit.
  return "hint() {\n"
         "  [ -f " + Quoted(par2Name) + " ] || return 0\n"
         "  printf '%s\\n' '壊れた断片は par2 で作り直せます:' >&2\n"
         "  printf '  par2 repair %s\\n' " + Quoted(par2Name) + " >&2\n"
         "  printf '%s\\n' '（Tavrin の結合でも作り直せます）' >&2\n"
         "}\n";
}

}  // namespace

TShellScript BuildShellScript(const std::vector<std::string>& pieces, const std::string& joinedName,
                              const std::string& sha256Name) {
  TShellScript script;
  if (pieces.empty()) return script;
  const std::string joined = FileNamePart(joinedName), sha256 = FileNamePart(sha256Name);
  // The joined name and checksum name are checked first, then each piece. Only the first refused
  // name is reported.
  for (const std::string* name : {&joined, &sha256}) {
    if (HasLineBreak(*name)) {
      script.Error = RefusedNameMessage(*name);
      return script;
    }
  }
  for (const std::string& piece : pieces) {
    if (HasLineBreak(piece)) {
      script.Error = RefusedNameMessage(piece);
      return script;
    }
  }

  std::string text = "#!/bin/sh\n";
  // Every relative name below depends on this cd. Without it, the names would resolve against the
  // caller's directory.
  text += "cd -- \"$(dirname -- \"$0\")\" || exit 1\n";
  const std::string checksums = Quoted(sha256);
  const std::string failed = " || { hint; exit 1; }\n";
  text += RepairHint(ReplaceExtension(sha256, ".par2"));
  text += "if [ -f " + checksums + " ]; then\n";
  // Prefers sha256sum. Where it is absent, as on macOS, it falls back to shasum -a 256.
  text += "  if command -v sha256sum >/dev/null 2>&1; then\n";
  text += "    sha256sum -c -- " + checksums + failed;
  text += "  else\n";
  text += "    shasum -a 256 -c -- " + checksums + failed;
  text += "  fi\n";
  text += "fi\n";

  std::string line = "cat --";
  bool lineHasName = false;
  for (const std::string& piece : pieces) {
    const std::string quoted = Quoted(FileNamePart(piece));
    // A line breaks only once it already holds a name, so a single name longer than LineWidth
    // still gets a line of its own. Continuation lines start with two spaces after the backslash.
    if (lineHasName && line.size() + 1 + quoted.size() > LineWidth) {
      text += line + " \\\n";
      line = "  " + quoted;
    } else {
      line += " " + quoted;
    }
    lineHasName = true;
  }
  const std::string target = Quoted(joined);
  // If cat fails, the partly written target is removed before the script exits.
  text += line + " > " + target + " || { rm -f -- " + target + "; exit 1; }\n";
  script.Text = std::move(text);
  return script;
}

std::string ScriptPathForBatch(const std::string& batchPath) {
  return FolderPart(batchPath) + ReplaceExtension(FileNamePart(batchPath), ".sh");
}

}  // namespace tavrin
