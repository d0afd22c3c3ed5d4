/*
 * Reads argv before any Qt object exists and sorts each argument into one of three kinds: Tavrin's
 * own action, Qt's options passed on untouched, or file names. OptionName and Contains classify an
 * option by its bare name against two fixed lists. NoDisplay later looks through the Qt arguments
 * that ParseCommandLine collected. AbsoluteFiles and then OpenableFiles turn the collected names
 * into absolute paths and keep only the regular files, in order. The printed texts come in English
 * or Japanese.
 */
#include "CommandLine.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "TavrinVersion.h"
#include "platform/Os.h"

namespace tavrin {
namespace {

// Qt's own options, with one dash or two, as QGuiApplication, QApplication
// and the X11 platform plug-in read them. Those of the first list take the
// next argument (or "=value") as their value.
constexpr std::array<std::string_view, 14> QtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session",  "display",            "geometry",      "style",   "stylesheet",      "name",        "title"};
constexpr std::array<std::string_view, 7> QtFlags = {"reverse", "widgetcount", "nograb", "dograb",
                                                     "sync",    "testability", "qmljsdebugger"};

// "-style=fusion" and "--style" both name "style".
std::string_view OptionName(std::string_view argument) {
  // Drops two leading characters when the argument starts with "--", else one, then cuts at the
  // first '='. Example: "--style=fusion" loses "--", and the cut at '=' leaves "style"; with no
  // '=', npos keeps the whole rest.
  argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
  return argument.substr(0, argument.find('='));
}

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view name) {
  for (std::string_view entry : list)
    if (entry == name) return true;
  return false;
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  // Qt expects the program's name first; "tavrin" is used when argv gives none.
  line.QtArguments.push_back(argc > 0 && argv[0] ? argv[0] : "tavrin");
  // Cleared by "--"; from then on every argument is a file.
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Anything shorter than two characters or not starting with '-' is a file, so "-" alone and ""
    // are files too.
    if (!options || argument.size() < 2 || argument[0] != '-') {
      line.Files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options = false;
      continue;
    }
    // Once help or version is chosen, later options are ignored, but "--" and file names are still
    // collected.
    if (line.Action == TCommandAction::Help || line.Action == TCommandAction::Version) continue;
    if (argument == "--help" || argument == "-h") {
      line.Action = TCommandAction::Help;
      continue;
    }
    if (argument == "--version") {
      line.Action = TCommandAction::Version;
      continue;
    }
    const std::string_view name = OptionName(argument);
    if (Contains(QtOptionsWithValue, name)) {
      line.QtArguments.push_back(argument);
      // Without '=', the value is the next argument, taken even when it starts with '-'. Example:
      // "-style fusion" pushes both and skips "fusion". A value option last on the line goes on
      // alone.
      if (argument.find('=') == std::string::npos && i + 1 < argc) line.QtArguments.push_back(argv[++i]);
      continue;
    }
    if (Contains(QtFlags, name)) {
      line.QtArguments.push_back(argument);
      continue;
    }
    // Only the first unknown option is kept. A later --help or --version still replaces it, since
    // the skip above checks only Help and Version.
    if (line.Action == TCommandAction::Run) {
      line.Action = TCommandAction::UnknownOption;
      line.UnknownOption = argument;
    }
  }
  return line;
}

bool JapaneseMessages() {
  // The first variable that is set and not empty decides, even when it isn't Japanese: LC_ALL=C
  // with LANG=ja_JP gives false.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return std::string_view(value).starts_with("ja");
  }
  return false;
}

std::string UsageText(bool japanese) {
  if (japanese)
    return "使い方: tavrin [オプション]... [ファイル]...\n"
           "ファイルを決まった大きさに分割し、分割したファイルを一つのファイルに結合します。\n"
           "\n"
           "  tavrin ファイル            ファイルを「分割」ページで開く（分割したファイルの\n"
           "                             組のチェックサムファイルか修復用ファイルが同じ\n"
           "                             フォルダにあるときは、その組を「結合」ページに並べる）\n"
           "  tavrin ファイル ファイル...  ファイルをこの順に「結合」ページに並べる\n"
           "\n"
           "  -h, --help     この使い方を表示して終了する\n"
           "      --version  バージョンを表示して終了する\n"
           "      --         オプションの終わり（後の引数はすべてファイル名）\n"
           "\n"
           "Qt のオプション（-platform、-style など）も使えます。\n"
           "ディスプレイがないときは、そう表示して終了状態 1 で終わります。\n"
           "ヘルプ: ウィンドウで F1（プログラムと同じフォルダの tavrin.hlp）\n"
           "マニュアル: man tavrin\n";
  return "Usage: tavrin [OPTION]... [FILE]...\n"
         "Split a file into pieces of a fixed size, or join pieces into one file.\n"
         "\n"
         "  tavrin FILE           open FILE on the split page (a piece with its set's\n"
         "                        checksum or recovery file beside it: its set on the\n"
         "                        join page)\n"
         "  tavrin FILE FILE...   list the files on the join page, in this order\n"
         "\n"
         "  -h, --help     show this help and exit\n"
         "      --version  show the version and exit\n"
         "      --         end of options: every argument after it is a file\n"
         "\n"
         "Qt's own options (-platform, -style ...) are accepted too.\n"
         "Without a display it says so and exits with status 1.\n"
         "Help: F1 in the window (tavrin.hlp, beside the program)\n"
         "Manual page: man tavrin\n";
}

std::string VersionText() {
  return "Tavrin " + std::to_string(TAVRIN_VERSION_MAJOR) + '.' + std::to_string(TAVRIN_VERSION_MINOR) + '.' +
         std::to_string(TAVRIN_VERSION_PATCH) + '.' + std::to_string(TAVRIN_VERSION_BUILD) + '\n';
}

std::string UnknownOptionText(const std::string& option, bool japanese) {
  if (japanese)
    return "tavrin: 不明なオプションです: '" + option + "'\n詳しくは 'tavrin --help' を実行してください。\n";
  return "tavrin: unknown option '" + option + "'\nTry 'tavrin --help' for more information.\n";
}

bool NoDisplay(const TCommandLine& line) {
  const auto set = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  // Any one of these set and not empty means Qt has somewhere to draw.
  if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return false;
  for (const std::string& argument : line.QtArguments)
    if (OptionName(argument) == "platform" || OptionName(argument) == "display") return false;
  return true;
}

std::string NoDisplayText(bool japanese) {
  if (japanese) return "tavrin: ディスプレイがありません（DISPLAY も WAYLAND_DISPLAY も設定されていません）\n";
  return "tavrin: no display (DISPLAY or WAYLAND_DISPLAY is not set)\n";
}

std::vector<std::string> AbsoluteFiles(const std::vector<std::string>& files) {
  namespace fs = std::filesystem;
  std::error_code error;
  // On failure the error goes into `error` and the path is empty, so relative names then stay
  // relative.
  const fs::path folder = fs::current_path(error);  // empty when the folder is gone
  std::vector<std::string> absolute;
  for (const std::string& file : files) {
    // Built from bytes, the path keeps them: no decoding anywhere.
    fs::path given(file);
    if (given.empty()) continue;
    if (given.is_relative() && !folder.empty()) given = folder / given;
    fs::path cleaned;
    // Walks the path's elements and drops each "." while keeping "..". Example: folder /home/u and
    // "./a/../b" give "/home/u/a/../b".
    for (const fs::path& part : given) {
      if (part != ".") cleaned /= part;
    }
    absolute.push_back(cleaned.string());
  }
  return absolute;
}

std::vector<std::string> OpenableFiles(const std::vector<std::string>& files, std::vector<TRefusedFile>& refused) {
  std::vector<std::string> openable;
  for (const std::string& file : files) {
    // Each of the four kinds leads to exactly one outcome. Refused files get a Japanese reason,
    // and openable ones keep their order.
    switch (os::KindOf(file)) {
      case os::TKind::File: openable.push_back(file); break;
      case os::TKind::Missing: refused.push_back({file, "ファイルが見つかりません。"}); break;
      case os::TKind::Folder: refused.push_back({file, "フォルダです。"}); break;
      case os::TKind::Other: refused.push_back({file, "通常のファイルではありません。"}); break;
    }
  }
  return openable;
}

}  // namespace tavrin
