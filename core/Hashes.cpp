#include "Hashes.h"

#include <gcrypt.h>
#include <zlib.h>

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

}  // namespace

struct TSha256::TState {
  gcry_md_hd_t Handle = nullptr;
};

TSha256::TSha256() : FState(std::make_unique<TState>()) {
  InitialiseGcrypt();
  const gcry_error_t error = gcry_md_open(&FState->Handle, GCRY_MD_SHA256, 0);
  if (error) throw std::runtime_error(std::string("SHA-256: ") + gcry_strerror(error));
}

TSha256::~TSha256() {
  if (FState) gcry_md_close(FState->Handle);
}

TSha256::TSha256(TSha256&&) noexcept = default;

TSha256& TSha256::operator=(TSha256&& other) noexcept {
  if (this != &other) {
    if (FState) gcry_md_close(FState->Handle);
    FState = std::move(other.FState);
  }
  return *this;
}

void TSha256::Update(const void* data, std::size_t size) {
  if (size > 0) gcry_md_write(FState->Handle, data, size);
}

TSha256Digest TSha256::Final() {
  TSha256Digest digest;
  std::memcpy(digest.data(), gcry_md_read(FState->Handle, GCRY_MD_SHA256), digest.size());
  gcry_md_reset(FState->Handle);
  return digest;
}

std::string Sha256Hex(const TSha256Digest& digest) {
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

TSha256Digest Sha256Of(std::string_view bytes) {
  TSha256 sha;
  sha.Update(bytes);
  return sha.Final();
}

struct TMd5::TState {
  gcry_md_hd_t Handle = nullptr;
};

TMd5::TMd5() : FState(std::make_unique<TState>()) {
  InitialiseGcrypt();
  const gcry_error_t error = gcry_md_open(&FState->Handle, GCRY_MD_MD5, 0);
  if (error) throw std::runtime_error(std::string("MD5: ") + gcry_strerror(error));
}

TMd5::TMd5(std::unique_ptr<TState> state) : FState(std::move(state)) {}

TMd5::~TMd5() {
  if (FState) gcry_md_close(FState->Handle);
}

TMd5::TMd5(TMd5&&) noexcept = default;

TMd5& TMd5::operator=(TMd5&& other) noexcept {
  if (this != &other) {
    if (FState) gcry_md_close(FState->Handle);
    FState = std::move(other.FState);
  }
  return *this;
}

void TMd5::Update(const void* data, std::size_t size) {
  if (size > 0) gcry_md_write(FState->Handle, data, size);
}

TMd5 TMd5::Copy() const {
  auto state = std::make_unique<TState>();
  const gcry_error_t error = gcry_md_copy(&state->Handle, FState->Handle);
  if (error) throw std::runtime_error(std::string("MD5: ") + gcry_strerror(error));
  return TMd5(std::move(state));
}

TMd5Digest TMd5::Final() {
  TMd5Digest digest;
  std::memcpy(digest.data(), gcry_md_read(FState->Handle, GCRY_MD_MD5), digest.size());
  gcry_md_reset(FState->Handle);
  return digest;
}

TMd5Digest Md5Of(const void* data, std::size_t size) {
  TMd5 md5;
  md5.Update(data, size);
  return md5.Final();
}

std::string Md5Hex(const TMd5Digest& digest) {
  static const char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    hex += Digits[byte >> 4];
    hex += Digits[byte & 0x0F];
  }
  return hex;
}

void TCrc32::Update(const void* data, std::size_t size) {
  if (size > 0) FValue = static_cast<std::uint32_t>(crc32_z(FValue, static_cast<const Bytef*>(data), size));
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
