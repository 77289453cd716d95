#include "os/data_protection.h"

#include <windows.h>

#include <dpapi.h>

#include <climits>

#ifdef _MSC_VER
#pragma comment(lib, "crypt32.lib")
#endif

namespace zanvi::os {

namespace {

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

}  // namespace zanvi::os
