#pragma once

// Paths travel as UTF-8 text; the file system wants its native form
// (wide characters on Windows).

#include <filesystem>
#include <string>

namespace zanvi::core_launch {

inline std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace zanvi::core_launch
