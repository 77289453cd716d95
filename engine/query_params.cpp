/*
 * Splits a link's query into decoded name and value pairs and answers lookups on them. Pairs stay
 * in the order they were added and duplicates are kept; find() settles which one counts, and the
 * other lookups go through it.
 */
#include "engine/query_params.h"

#include <algorithm>

#include "engine/percent_decoding.h"
#include "engine/text_util.h"

namespace zanvi {

QueryParams QueryParams::fromQuery(std::string_view query) {
  QueryParams params;
  params.items_.reserve(static_cast<std::size_t>(std::count(query.begin(), query.end(), '&')) + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) {
      continue;
    }
    const std::size_t eq = piece.find('=');
    if (eq == 0) {
      continue;
    }
    if (eq == std::string_view::npos) {
      params.set(percent::decodeForm(piece), std::string());
    } else {
      // Splits at the first "=" and before decoding, so later or escaped separators stay in the
      // value: "path=/a?x=1" gives "/a?x=1".
      params.set(percent::decodeForm(piece.substr(0, eq)),
                 percent::decodeForm(piece.substr(eq + 1)));
    }
  }
  return params;
}

QueryParams QueryParams::withDefault(std::string name, std::string value) const {
  QueryParams out;
  out.items_.reserve(items_.size() + 1);
  // The default goes in front of the query's own pairs, and find() searches from the back, so a
  // pair from the query wins, even one with an empty value.
  out.set(std::move(name), std::move(value));
  out.items_.insert(out.items_.end(), items_.begin(), items_.end());
  return out;
}

const std::string* QueryParams::find(std::string_view name) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (it->first == name) {
      return &it->second;
    }
  }
  return nullptr;
}

std::optional<std::string_view> QueryParams::nonEmpty(std::string_view name) const {
  const std::string* value = find(name);
  if (value == nullptr || value->empty()) {
    return std::nullopt;
  }
  // A view into the stored string, valid only while this object lives and is not changed.
  return *value;
}

std::string QueryParams::lowerOr(std::string_view name, std::string_view fallback) const {
  return text::toLower(valueOr(name, fallback));
}

}  // namespace zanvi
