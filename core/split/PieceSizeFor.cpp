/*
 * Turns a piece count or a mail limit into a piece size; MailPieceSize inverts the 76-character,
 * CR LF line layout that MailEncodedSize counts forward.
 */
#include "split/PieceSizeFor.h"

#include <algorithm>

namespace tavrin {

namespace {
constexpr std::int64_t LineChars = 76;
constexpr std::int64_t LineBytes = LineChars + 2;  // with CR LF
}  // namespace

std::int64_t PieceSizeForCount(std::int64_t fileSize, std::int64_t count) {
  if (fileSize <= 0 || count < 1) return 1;
  return fileSize / count + (fileSize % count != 0 ? 1 : 0);
}

std::int64_t MailEncodedSize(std::int64_t bytes) {
  if (bytes <= 0) return 0;
  const std::int64_t chars = (bytes + 2) / 3 * 4;
  const std::int64_t lines = (chars + LineChars - 1) / LineChars;
  return chars + 2 * lines;
}

std::int64_t MailPieceSize(std::int64_t limit) {
  const std::int64_t room = limit - MailReserve;
  if (room <= 0) return 0;
  const std::int64_t lines = room / LineBytes;
  // The last, partial line still needs its own CR LF, hence the minus 2: room 100 gives one whole
  // line and a rest of min(76, 20) = 20 characters, so a piece of 72 bytes.
  const std::int64_t rest = std::clamp<std::int64_t>(room - lines * LineBytes - 2, 0, LineChars);
  const std::int64_t chars = lines * LineChars + rest / 4 * 4;
  return chars / 4 * 3;
}

}  // namespace tavrin
