#include "service/win32/program_files.h"

#include <windows.h>

#include <shlobj.h>

#include "os/win32/win_util.h"

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#endif

namespace zanvi::service {

namespace {

// FOLDERID_ProgramFiles: the native (64-bit) Program Files folder.
constexpr GUID kProgramFilesFolder = {
    0x905e63b6, 0xc1bf, 0x494e, {0xb2, 0x9c, 0x65, 0xb7, 0x32, 0xd3, 0xd2, 0x1a}};
constexpr DWORD kPathChars = 1024;

// The path with every link resolved; empty when it cannot be opened or is too long.
std::wstring finalPath(const std::wstring& path) {
  // No access rights are needed to ask for the name; backup semantics lets a
  // folder be opened.
  os::win32::Handle file(
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) {
    return {};
  }
  wchar_t buffer[kPathChars] = {};
  const DWORD length =
      ::GetFinalPathNameByHandleW(file.get(), buffer, kPathChars, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= kPathChars) {
    return {};
  }
  return {buffer, length};
}

}  // namespace

bool isInsideFolder(const std::wstring& folder, const std::wstring& program) {
  const std::wstring resolvedFolder = finalPath(folder);
  const std::wstring resolvedProgram = finalPath(program);
  if (resolvedFolder.empty() || resolvedProgram.empty()) {
    return false;
  }
  const std::wstring prefix = resolvedFolder + L"\\";
  return prefix.size() < resolvedProgram.size() &&
         ::CompareStringOrdinal(prefix.c_str(), static_cast<int>(prefix.size()),
                                resolvedProgram.c_str(), static_cast<int>(prefix.size()),
                                TRUE) == CSTR_EQUAL;
}

bool isUnderProgramFiles(const std::wstring& program) {
  PWSTR known = nullptr;
  if (FAILED(::SHGetKnownFolderPath(kProgramFilesFolder, 0, nullptr, &known))) {
    ::CoTaskMemFree(known);
    return false;
  }
  const std::wstring folder = known;
  ::CoTaskMemFree(known);
  return isInsideFolder(folder, program);
}

}  // namespace zanvi::service
