#include "os/private_file.h"

#include "win_util.h"

namespace zanvi::os {

// Replaced whole, without sharing, in one write: a reader never sees half a file.
bool writePrivateFile(const std::string& path, std::string_view content) {
  if (content.size() > MAXDWORD) {
    return false;
  }
  win32::Handle file(::CreateFileW(win32::widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return false;
  }
  DWORD written = 0;
  const auto size = static_cast<DWORD>(content.size());
  const bool ok = ::WriteFile(file.get(), content.data(), size, &written, nullptr) != 0;
  return ::CloseHandle(file.release()) != 0 && ok && written == size;
}

}  // namespace zanvi::os
