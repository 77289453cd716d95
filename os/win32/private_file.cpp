#include "os/private_file.h"

#include "win_util.h"

// After <windows.h>, which they need.
#include <aclapi.h>
#include <sddl.h>

#ifdef _MSC_VER
#pragma comment(lib, "advapi32.lib")
#endif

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

// SYSTEM and Administrators, full access, inherited by files and folders; protected, so
// nothing of the parent's (Users: read) comes through.
bool makeServiceOnlyFolder(const std::string& path) {
  const std::wstring wide = win32::widen(path);
  if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
          L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  DWORD result = ERROR_INVALID_SECURITY_DESCR;
  if (::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present) {
    result =
        ::SetNamedSecurityInfoW(const_cast<wchar_t*>(wide.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, dacl, nullptr);
  }
  ::LocalFree(descriptor);
  return result == ERROR_SUCCESS;
}

}  // namespace zanvi::os
