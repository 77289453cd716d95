/*
 * Finds and creates the program's data folders from environment variables, and offers small
 * helpers that work on path text.
 */
#include "os/folders.h"

#include "win_util.h"

namespace zanvi::os {

namespace {

// A variable of 1 to 259 characters; empty when unset or longer.
std::wstring environmentFolder(const wchar_t* name) {
  wchar_t buffer[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(name, buffer, MAX_PATH);
  // For a value that does not fit, the call returns the size needed including the terminator: 300
  // characters give 301, and the buffer is not usable.
  if (length == 0 || length >= MAX_PATH) {
    return {};
  }
  return {buffer, length};
}

std::string appFolderUnder(const std::wstring& base) {
  if (base.empty()) {
    return ".";
  }
  // With base "C:\Users\me\AppData\Local" the search starts at index 3, past the root "C:\", so
  // the loop tries C:\Users, C:\Users\me and so on down to Local. The last call makes the
  // program's own folder.
  const std::wstring folder = base + L"\\ZanviVPN";
  // Missing parents first (a fresh profile may lack them); errors are ignored.
  for (std::size_t cut = folder.find_first_of(L"\\/", 3); cut != std::wstring::npos;
       cut = folder.find_first_of(L"\\/", cut + 1)) {
    ::CreateDirectoryW(folder.substr(0, cut).c_str(), nullptr);
  }
  ::CreateDirectoryW(folder.c_str(), nullptr);
  return win32::narrow(folder);
}

}  // namespace

std::string localDataFolder() {
  return appFolderUnder(environmentFolder(L"LOCALAPPDATA"));
}

std::string roamingDataFolder() {
  std::wstring base = environmentFolder(L"APPDATA");
  if (base.empty()) {
    base = environmentFolder(L"USERPROFILE");
  }
  return appFolderUnder(base);
}

std::string parentFolder(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? "." : std::string(path.substr(0, cut));
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  out += '\\';
  out += name;
  return out;
}

bool samePath(std::string_view a, std::string_view b) {
  const std::wstring wa = win32::widen(a);
  // Compares text only, ignoring case: "C:\A" equals "c:\a", but "C:/a" differs because separators
  // are not normalised.
  const std::wstring wb = win32::widen(b);
  return ::CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(),
                                static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace zanvi::os
