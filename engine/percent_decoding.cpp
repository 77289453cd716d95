/*
 * Decodes percent escapes in up to two attempts. decode() first tries the whole text strictly, and
 * only if that fails starts over with decodeRuns(), which saves what it can run by run.
 * decodeForm() deals with plus signs and then hands over to decode().
 */
#include "engine/percent_decoding.h"

#include "engine/utf8.h"

namespace zanvi::percent {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool isEscapeAt(std::string_view text, std::size_t i) {
  // The length test comes first, so a cut-off escape such as "%4" at the end is refused without
  // reading past the text.
  return i + 2 < text.size() && text[i] == '%' && hexValue(text[i + 1]) >= 0 &&
         hexValue(text[i + 2]) >= 0;
}

char escapedByte(std::string_view text, std::size_t i) {
  // Valid only where isEscapeAt() holds, since hexValue() gives -1 for other characters. "%D0" is
  // 13 * 16 + 0 = 208.
  return static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
}

// Strict decoding of the whole text; false on a broken escape.
bool decodeStrict(std::string_view text, std::string& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
    } else if (isEscapeAt(text, i)) {
      out.push_back(escapedByte(text, i));
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

std::string decodeRuns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string run;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isEscapeAt(text, i)) {
      out.push_back(text[i]);
      ++i;
      continue;
    }
    const std::size_t start = i;
    run.clear();
    // Gathers the whole run before checking it, because one character can span several escapes:
    // "%D0%9F" is a single letter, and neither byte is UTF-8 alone.
    while (isEscapeAt(text, i)) {
      run.push_back(escapedByte(text, i));
      i += 3;
    }
    if (utf8::isValid(run)) {
      out += run;
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace

std::string decode(std::string_view text) {
  if (text.find('%') == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  if (decodeStrict(text, out) && utf8::isValid(out)) {
    return out;
  }
  return decodeRuns(text);
}

std::string decodeForm(std::string_view text) {
  if (text.find('+') == std::string_view::npos) {
    return decode(text);
  }
  std::string spaced(text);
  for (char& c : spaced) {
    // Done before decoding so that an escaped plus survives: "a+b%2Bc" becomes "a b+c".
    if (c == '+') {
      c = ' ';
    }
  }
  return decode(spaced);
}

}  // namespace zanvi::percent
