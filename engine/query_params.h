#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zanvi {

// Query parameters of a share link, form-decoded. A name given twice reads as its
// last value. Lookups walk the list, which stays short for any real link.
class QueryParams {
 public:
  // "a=1&b=2": pieces without a name ("=x") and empty pieces are skipped, a piece
  // without "=" is a name with an empty value.
  static QueryParams fromQuery(std::string_view query);

  void set(std::string name, std::string value) {
    items_.emplace_back(std::move(name), std::move(value));
  }
  // A copy in which the parameter reads as the given value unless the query sets it.
  QueryParams withDefault(std::string name, std::string value) const;
  const std::string* find(std::string_view name) const;
  // The value when the parameter is present and not empty.
  std::optional<std::string_view> nonEmpty(std::string_view name) const;
  std::string_view valueOr(std::string_view name, std::string_view fallback) const {
    return nonEmpty(name).value_or(fallback);
  }
  // The lower-cased value, or the fallback when absent or empty.
  std::string lowerOr(std::string_view name, std::string_view fallback) const;

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace zanvi
