#include "hashing/Hashes.h"

#include <gcrypt.h>
#include <zlib.h>
#ifdef TAVRIN_ISAL_CRC32
#include <isa-l/crc.h>
#endif

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tavrin {

namespace {

// libgcrypt must be initialised once per process before its first use; a
// function-local static makes that happen exactly once, whichever thread
// hashes first. Only message digests are used here, so the secure memory
// pool (for keys) is switched off. A program that has initialised the
// library itself is left as it set it up.
void InitialiseGcrypt() {
  static const bool initialised = [] {
    if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return true;
    if (!gcry_check_version(GCRYPT_VERSION))
      throw std::runtime_error("libgcrypt is older than the one this program was built with");
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)initialised;
}

// One libgcrypt digest context; SHA-256 and MD5 differ only in the
// algorithm and the digest's length.
struct TDigestHandle {
  gcry_md_hd_t Handle = nullptr;

  void Open(int algorithm, const char* name) {
    InitialiseGcrypt();
    const gcry_error_t error = gcry_md_open(&Handle, algorithm, 0);
    if (error) throw std::runtime_error(std::string(name) + ": " + gcry_strerror(error));
  }
  void Close() noexcept {
    if (Handle) gcry_md_close(Handle);
    Handle = nullptr;
  }
  void Write(const void* data, std::size_t size) {
    if (size > 0) gcry_md_write(Handle, data, size);
  }
  // The digest so far into `digest`; the context then starts again.
  template <std::size_t N>
  void Final(int algorithm, std::array<unsigned char, N>& digest) {
    std::memcpy(digest.data(), gcry_md_read(Handle, algorithm), N);
    gcry_md_reset(Handle);
  }
};

template <std::size_t N>
std::string LowerHex(const std::array<unsigned char, N>& digest) {
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(N * 2);
  for (unsigned char byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

}  // namespace

struct TSha256::TState : TDigestHandle {};

TSha256::TSha256() : FState(std::make_unique<TState>()) { FState->Open(GCRY_MD_SHA256, "SHA-256"); }

TSha256::~TSha256() {
  if (FState) FState->Close();
}

TSha256::TSha256(TSha256&&) noexcept = default;

TSha256& TSha256::operator=(TSha256&& other) noexcept {
  if (this != &other) {
    if (FState) FState->Close();
    FState = std::move(other.FState);
  }
  return *this;
}

void TSha256::Update(const void* data, std::size_t size) { FState->Write(data, size); }

TSha256Digest TSha256::Final() {
  TSha256Digest digest;
  FState->Final(GCRY_MD_SHA256, digest);
  return digest;
}

std::string Sha256Hex(const TSha256Digest& digest) { return LowerHex(digest); }

TSha256Digest Sha256Of(std::string_view bytes) {
  TSha256 sha;
  sha.Update(bytes);
  return sha.Final();
}

struct TMd5::TState : TDigestHandle {};

TMd5::TMd5() : FState(std::make_unique<TState>()) { FState->Open(GCRY_MD_MD5, "MD5"); }

TMd5::TMd5(std::unique_ptr<TState> state) : FState(std::move(state)) {}

TMd5::~TMd5() {
  if (FState) FState->Close();
}

TMd5::TMd5(TMd5&&) noexcept = default;

TMd5& TMd5::operator=(TMd5&& other) noexcept {
  if (this != &other) {
    if (FState) FState->Close();
    FState = std::move(other.FState);
  }
  return *this;
}

void TMd5::Update(const void* data, std::size_t size) { FState->Write(data, size); }

TMd5 TMd5::Copy() const {
  auto state = std::make_unique<TState>();
  const gcry_error_t error = gcry_md_copy(&state->Handle, FState->Handle);
  if (error) throw std::runtime_error(std::string("MD5: ") + gcry_strerror(error));
  return TMd5(std::move(state));
}

TMd5Digest TMd5::Final() {
  TMd5Digest digest;
  FState->Final(GCRY_MD_MD5, digest);
  return digest;
}

TMd5Digest Md5Of(const void* data, std::size_t size) {
  TMd5 md5;
  md5.Update(data, size);
  return md5.Final();
}


void TCrc32::Update(const void* data, std::size_t size) {
  if (size == 0) return;
#ifdef TAVRIN_ISAL_CRC32
  // The same CRC as zlib's (the gzip polynomial, reflected), continued from
  // FValue; ISA-L takes the length as 64 bits.
  FValue = crc32_gzip_refl(FValue, static_cast<const unsigned char*>(data), size);
#else
  FValue = static_cast<std::uint32_t>(crc32_z(FValue, static_cast<const Bytef*>(data), size));
#endif
}

// zlib takes the length as z_off_t, which has 32 bits on Windows. Combining
// with a sum of 0 only shifts the first sum over that many zero bytes, so a
// longer range is passed in steps that fit.
std::uint32_t CombineCrc32(std::uint32_t first, std::uint32_t second, std::int64_t secondLength) {
  constexpr std::int64_t Step = std::numeric_limits<z_off_t>::max();
  uLong crc = first;
  for (; secondLength > Step; secondLength -= Step) crc = crc32_combine(crc, 0, static_cast<z_off_t>(Step));
  return static_cast<std::uint32_t>(crc32_combine(crc, second, static_cast<z_off_t>(secondLength)));
}

std::string Crc32Hex(std::uint32_t crc) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string hex(8, '0');
  for (int i = 7; i >= 0; --i, crc >>= 4) hex[static_cast<std::size_t>(i)] = Digits[crc & 0x0F];
  return hex;
}

}  // namespace tavrin
