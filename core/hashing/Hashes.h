#pragma once
// Streaming SHA-256 and CRC-32, the two sums of the checksum files, and
// MD5, the hash of PAR2 recovery data.
//
// SHA-256 comes from libgcrypt (which uses the CPU's SHA instructions where
// there are any), CRC-32 from zlib: both libraries also build for Windows.
// CRC-32 is the one of zip and SFV files (reflected polynomial 0xEDB88320):
// CRC-32 of "123456789" is CBF43926.
//
// Neither object is shared between threads; distinct objects may be used on
// distinct threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

using TSha256Digest = std::array<unsigned char, 32>;

class TSha256 {
public:
  TSha256();  // throws std::runtime_error when libgcrypt can't give a context
  ~TSha256();
  TSha256(TSha256&&) noexcept;
  TSha256& operator=(TSha256&&) noexcept;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The digest of everything given since construction or the last Final();
  // the object then starts again from nothing.
  TSha256Digest Final();

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// 64 lower-case hex digits, as sha256sum writes them.
std::string Sha256Hex(const TSha256Digest& digest);
// The SHA-256 of `bytes` in one call.
TSha256Digest Sha256Of(std::string_view bytes);

using TMd5Digest = std::array<unsigned char, 16>;

// MD5 (libgcrypt), only because PAR2 2.0 names it for its file, slice and
// packet hashes; nothing here trusts it for more than spotting damage.
class TMd5 {
public:
  TMd5();  // throws std::runtime_error when libgcrypt can't give a context
  ~TMd5();
  TMd5(TMd5&&) noexcept;
  TMd5& operator=(TMd5&&) noexcept;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // A second context that has seen what this one has: a hash of a prefix
  // and of the whole then cost one pass over the bytes.
  TMd5 Copy() const;
  // The digest of everything given since construction or the last Final();
  // the object then starts again from nothing.
  TMd5Digest Final();

private:
  struct TState;
  explicit TMd5(std::unique_ptr<TState> state);
  std::unique_ptr<TState> FState;
};

// The MD5 of `bytes` in one call.
TMd5Digest Md5Of(const void* data, std::size_t size);

class TCrc32 {
public:
  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  std::uint32_t Value() const { return FValue; }

private:
  std::uint32_t FValue = 0;
};

// The CRC-32 of A followed by B, from the CRC-32 of A, that of B and B's
// length: sums taken in parallel over consecutive ranges make the whole.
std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::int64_t secondLength);

// Eight upper-case hex digits ("CBF43926"), as .crc and .sfv files write them.
std::string Crc32Hex(std::uint32_t crc);

}  // namespace tavrin
