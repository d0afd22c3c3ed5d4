#pragma once
// A progress view for worker tests: records every call in order, answers
// message boxes from a script, and lets a test act when a given progress
// line appears (stop the worker, change a file, throw).

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "workers/WorkerPorts.h"

namespace tavrin::test {

// The bytes of a piece on a 1.44 MB floppy.
inline constexpr std::int64_t Floppy = 1457664;

// Entries of the scripted view's log, as the workers' calls write them.
inline std::string Saving(const std::string& piece) { return "SetMessage " + piece + " を保存しています。"; }
inline std::string OverwriteBox(const std::string& piece) {
  return "MessageBox 確認 0x28 " + piece + "と同じ名前のファイルが既に存在しています。上書きしてもよろしいですか。";
}
inline std::string DiskChangeBox(const std::string& piece) {
  return "MessageBox 確認 0x41 " + piece + " を保存します。ディスクを入れ替てください。";
}
inline std::string ErrorBox(const std::string& text) { return "MessageBox エラー 0x10 " + text; }

class TFakeWindowThread;

class TScriptedView : public IProgressView {
public:
  // Each call must come on `window`'s thread; the log notes any that doesn't.
  explicit TScriptedView(const TFakeWindowThread& window) : FWindow(window) {}

  void SetMessage(const std::string& text) override;
  void SetProgress(std::int64_t done, std::int64_t total) override;
  void HideView() override;
  void ShowView() override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;

  // Entries such as "SetMessage data.000 を保存しています。", "Hide", "Show",
  // "MessageBox 確認 0x28 data.000と同じ...".
  std::vector<std::string> Log;
  // Buttons that close the questions, in order (a box with OK only is
  // answered OK). A question beyond the script fails the test and is
  // answered IDCANCEL.
  std::deque<int> Answers;
  // Runs after the progress line `OnMessageText` has been recorded.
  std::string OnMessageText;
  std::function<void()> OnMessage;
  // Runs at each byte count reported, with the bytes done.
  std::function<void(std::int64_t done)> OnProgress;
  // Runs when a box opens, before it is answered.
  std::function<void(const std::string& text)> OnBox;

private:
  void Note(std::string entry);
  const TFakeWindowThread& FWindow;
};

}  // namespace tavrin::test
