/*
 * Names a mail attachment limit in decimal units for the status bar note and for the text on
 * skipped recovery files.
 */
#include "split/MailLimitText.h"

#include "sets/MyData.h"

namespace tavrin {

std::string MailLimitName(std::int64_t limit) {
  struct TUnit {
    std::int64_t Factor;
    const char* Name;
  };
  static const TUnit units[] = {{1000000000, "GB"}, {1000000, "MB"}, {1000, "KB"}};
  for (const TUnit& unit : units) {
    // Units are tried from the largest, and only one that divides the limit exactly is used, so
    // nothing is rounded: 1,500,000 gives 1,500 KB.
    if (limit >= unit.Factor && limit % unit.Factor == 0) return CommaStr(limit / unit.Factor) + unit.Name;
  }
  // Zero, negative limits and limits that are not a multiple of 1000 fall through to bytes.
  return CommaStr(limit) + "バイト";
}

std::string MailLimitNote(std::int64_t limit) { return "（メール " + MailLimitName(limit) + "）"; }

std::string RecoveryOverMailLimitText(std::int64_t limit) {
  return "修復用ファイルがメールの制限（" + MailLimitName(limit) +
         "）に収まらないため、修復用ファイルを作成しませんでした。分割したファイルはそのまま残っています。";
}

}  // namespace tavrin
