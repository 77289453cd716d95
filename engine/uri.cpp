/*
 * Turns text into URI components, or into a one-line error, by running uriparser over it and
 * copying out the resulting ranges as string views. A UriHolder owns what the library allocates
 * during a call and frees it on return or throw. The ranges point into the parsed text, not into
 * the holder, so the views returned by parse stay usable only while the caller's text does.
 */
#include "engine/uri.h"

#include <uriparser/Uri.h>

#include "engine/text_util.h"
#include "engine/utf8.h"

namespace zanvi::uri {
namespace {

constexpr std::string_view kPrefix = "некорректный URI: ";

std::string_view view(const UriTextRangeA& range) {
  if (range.first == nullptr || range.afterLast == nullptr) {
    return {};
  }
  return {range.first, static_cast<std::size_t>(range.afterLast - range.first)};
}

// The offending character as readable text: printable ASCII and whole UTF-8
// characters as they are, anything else as \xNN so the message stays one clean line.
std::string describeCharacter(std::string_view rest) {
  // rest must not be empty. The unsigned cast keeps bytes from 0x80 up positive, which the
  // comparisons and the kHex indexing rely on. A space (0x20) fails the test below and comes out
  // as \x20.
  const auto lead = static_cast<unsigned char>(rest.front());
  if (lead > 0x20 && lead < 0x7F) {
    return std::string(1, rest.front());
  }
  if (lead >= 0xC2) {
    // The length is only what the lead byte suggests: 0xD0 0x96 is taken as two bytes and shown
    // whole. isValid then rejects bad leads such as 0xF5, and these, like a character cut off by
    // the end, fall through to the hex form.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (rest.size() >= length && utf8::isValid(rest.substr(0, length))) {
      return std::string(rest.substr(0, length));
    }
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[lead >> 4] + kHex[lead & 0xF];
}

class UriHolder {
 public:
  UriHolder() = default;
  UriHolder(const UriHolder&) = delete;
  UriHolder& operator=(const UriHolder&) = delete;
  ~UriHolder() {
    if (parsed) {
      uriFreeUriMembersA(&uri);
    }
  }
  UriUriA uri{};
  // Set only after a successful parse; the destructor frees the members on that condition.
  bool parsed = false;
};

}  // namespace

Parts parse(std::string_view text) {
  UriHolder holder;
  const char* errorPos = nullptr;
  const char* first = text.data();
  const char* afterLast = text.data() + text.size();
  const int rc = uriParseSingleUriExA(&holder.uri, first, afterLast, &errorPos);
  if (rc != URI_SUCCESS) {
    if (rc == URI_ERROR_SYNTAX && errorPos != nullptr && errorPos >= first &&
        errorPos <= afterLast) {
      const auto offset = static_cast<std::size_t>(errorPos - first);
      const std::string position = std::to_string(offset + 1);
      // The end of the text has no character to show, so this case must come before
      // describeCharacter, which reads the first byte. Positions count from one: offset 4 is
      // reported as position 5.
      if (offset == text.size()) {
        throw SyntaxError(std::string(kPrefix) + "ссылка оборвана в позиции " + position);
      }
      throw SyntaxError(std::string(kPrefix) + "недопустимый символ «" +
                        describeCharacter(text.substr(offset)) + "» в позиции " + position);
    }
    throw SyntaxError(std::string(kPrefix) + "ошибка uriparser " + std::to_string(rc));
  }
  holder.parsed = true;
  const UriUriA& uri = holder.uri;

  Parts parts;
  parts.scheme = view(uri.scheme);
  parts.userInfo = view(uri.userInfo);
  parts.host = view(uri.hostText);
  parts.query = view(uri.query);
  parts.fragment = view(uri.fragment);
  const std::string_view portText = view(uri.portText);
  if (!portText.empty()) {
    // uriparser accepts any run of digits; a port must fit in 16 bits.
    if (portText.size() > 5 || !text::allDigits(portText) ||
        std::stoi(std::string(portText)) > 65535) {
      // The length test runs first and keeps stoi within int: five digits give at most 99999.
      // "70000" fails on its value, "000443" on its length.
      throw SyntaxError(std::string(kPrefix) + "порт «" + std::string(portText) +
                        "» вне диапазона 0–65535");
    }
    parts.port = std::stoi(std::string(portText));
  }
  return parts;
}

bool isIpLiteral(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  std::string probe = "ip://";
  const bool bracketed = text.front() == '[';
  if (!bracketed && text.find(':') != std::string_view::npos) {
    probe += '[';
    probe += text;
    probe += ']';
  } else {
    probe += text;
  }
  UriHolder holder;
  const char* errorPos = nullptr;
  if (uriParseSingleUriExA(&holder.uri, probe.data(), probe.data() + probe.size(), &errorPos) !=
      URI_SUCCESS) {
    return false;
  }
  holder.parsed = true;
  const UriUriA& uri = holder.uri;
  // The whole text must be the host: no port, path, query or user-info around it.
  return (uri.hostData.ip4 != nullptr || uri.hostData.ip6 != nullptr) &&
         uri.portText.first == nullptr && uri.userInfo.first == nullptr &&
         uri.pathHead == nullptr && uri.query.first == nullptr && uri.fragment.first == nullptr;
}

}  // namespace zanvi::uri
