/*
 * Logs each view call in order through Note, which marks any call made off the fake window thread.
 * SetMessage and MessageBox also run the test's hooks. MessageBox answers each question from the
 * front of Answers.
 */
#include "support/ScriptedView.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "FakeWindowThread.h"

namespace tavrin::test {

void TScriptedView::Note(std::string entry) {
  if (!FWindow.OnWindowThread()) entry = "(not on the window thread) " + entry;
  Log.push_back(std::move(entry));
}

void TScriptedView::SetMessage(const std::string& text) {
  Note("SetMessage " + text);
  if (OnMessage && text == OnMessageText) OnMessage();
}

void TScriptedView::SetProgress(std::int64_t done, std::int64_t) {
  // Progress is logged only when it comes off the window thread, which keeps byte counts out of
  // the log.
  if (!FWindow.OnWindowThread()) Note("(not on the window thread) SetProgress");
  if (OnProgress) OnProgress(done);
}

void TScriptedView::HideView() { Note("Hide"); }

void TScriptedView::ShowView() { Note("Show"); }

int TScriptedView::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  char hex[16];
  // Formats the flags as two-digit hex, so entries match helpers such as OverwriteBox with 0x28.
  std::snprintf(hex, sizeof hex, "0x%02x", flags);
  Note("MessageBox " + caption + " " + hex + " " + text);
  if (OnBox) OnBox(text);
  // The low four bits select the buttons; an OK-only box returns IDOK without taking an answer
  // from the script.
  if ((flags & 0x0F) == MB_OK) return IDOK;  // nothing to choose
  if (Answers.empty()) {
    ADD_FAILURE() << "unexpected box: " << text;
    return IDCANCEL;
  }
  const int answer = Answers.front();
  Answers.pop_front();
  return answer;
}

}  // namespace tavrin::test
