/*
 * Encrypts and decrypts strings with DPAPI, bound to the current Windows user. Both directions
 * check the size, wrap the caller's bytes without copying them, let the system allocate the
 * output, and hand that to take(), which copies, wipes and frees it. A refused size or a failed
 * system call gives an empty optional.
 */
#include "os/data_protection.h"

#include <windows.h>

#include <dpapi.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#ifdef _MSC_VER
#pragma comment(lib, "crypt32.lib")
#endif

namespace zanvi::os {

namespace {

// The view must outlive the blob, which only points at its bytes. The const_cast serves
// DATA_BLOB's non-const field, and both callers reject sizes that would not fit a DWORD.
DATA_BLOB blobOf(std::string_view bytes) {
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Copies the system's output and frees it.
std::string take(DATA_BLOB& out) {
  std::string bytes(reinterpret_cast<const char*>(out.pbData), out.cbData);
  ::SecureZeroMemory(out.pbData, out.cbData);
  ::LocalFree(out.pbData);
  return bytes;
}

}  // namespace

std::optional<std::string> protectForUser(std::string_view plain) {
  if (plain.size() > ULONG_MAX) {
    return std::nullopt;
  }
  DATA_BLOB in = blobOf(plain);
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out)) {
    return std::nullopt;
  }
  return take(out);
}

std::optional<std::string> unprotectForUser(std::string_view stored) {
  if (stored.empty() || stored.size() > ULONG_MAX) {
    return std::nullopt;
  }
  DATA_BLOB in = blobOf(stored);
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out)) {
    return std::nullopt;
  }
  return take(out);
}

bool looksProtectedForUser(std::string_view stored) {
  // A DPAPI blob opens with its version (1) and the provider's GUID
  // {df9d8cd0-1501-11d1-8c7a-00c04fc297eb}, little-endian.
  static constexpr unsigned char kHeader[] = {0x01, 0x00, 0x00, 0x00, 0xd0, 0x8c, 0x9d,
                                              0xdf, 0x01, 0x15, 0xd1, 0x11, 0x8c, 0x7a,
                                              0x00, 0xc0, 0x4f, 0xc2, 0x97, 0xeb};
  // The size test comes first so that std::equal has 20 bytes to read. Only the header is
  // compared, so a match does not promise that decryption will succeed.
  return stored.size() > sizeof(kHeader) &&
         std::equal(std::begin(kHeader), std::end(kHeader), stored.begin(),
                    [](unsigned char want, char got) { return want == std::uint8_t(got); });
}

}  // namespace zanvi::os
