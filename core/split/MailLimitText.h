#pragma once
// How the texts name a mail server's attachment limit, counted in decimal
// units as mail servers count them.

#include <cstdint>
#include <string>

namespace tavrin {

// The limit in the largest decimal unit that divides it: 25,000,000 ->
// "25MB", 500,000 -> "500KB", 2,000,000,000 -> "2GB", 26,214,400 ->
// "26,214,400バイト".
std::string MailLimitName(std::int64_t limit);

// The status bar's note after the piece size: "（メール 25MB）".
std::string MailLimitNote(std::int64_t limit);

// Why a split sized for a mail limit wrote no recovery files:
// "修復用ファイルがメールの制限（25MB）に収まらないため、…".
std::string RecoveryOverMailLimitText(std::int64_t limit);

}  // namespace tavrin
