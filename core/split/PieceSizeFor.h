#pragma once
// Piece sizes asked for by what the sender needs rather than by bytes: a
// number of pieces, or pieces that each fit one mail under a server's limit.
// Pure arithmetic, 64-bit.

#include <cstdint>

namespace tavrin {

// "N 個に分割": N runs from 2 to the preview's 32,767 pieces.
inline constexpr std::int64_t MinPieceCount = 2;
inline constexpr std::int64_t MaxPieceCount = 32767;

// The piece size that cuts `fileSize` bytes into `count` pieces: the size
// divided by the count, rounded up (3000 bytes in 7 -> 429). That gives
// `count` pieces whenever the size is at least count x (count - 1); a smaller
// file gives fewer (10 bytes in 7 -> pieces of 2, 5 of them). 1 for an empty
// file or a count below 1, so that the size is always a valid piece size.
std::int64_t PieceSizeForCount(std::int64_t fileSize, std::int64_t count);

// A mail carries its attachment in base64 with CR LF after every 76
// characters (MIME), and the headers and the message's own text beside it:
// this much is kept free for them.
inline constexpr std::int64_t MailReserve = 64 * 1024;

// The bytes an attachment of `bytes` bytes takes in a mail: 4 characters for
// every 3 bytes begun, and CR LF after every line of 76 characters, the last
// line too (what `base64 -w 76` gives with CR LF line ends).
std::int64_t MailEncodedSize(std::int64_t bytes);

// The largest piece whose encoded size plus MailReserve is at most `limit`
// bytes; 0 when not even one byte fits. For 25,000,000 it is 18,221,337.
//
// With B = limit - MailReserve: whole lines of 76 characters take 78 bytes
// each, k = B / 78 of them; the rest holds r = min(76, B - 78k - 2)
// characters (none when negative), rounded down to a multiple of 4. Then
// the piece is 3/4 of the 76k + r characters.
std::int64_t MailPieceSize(std::int64_t limit);

}  // namespace tavrin
