#pragma once

#include <string_view>

namespace zanvi::utf8 {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValid(std::string_view bytes);

}  // namespace zanvi::utf8
