/*
 * Converts the list of imported keys to and from one JSON text held in the secure store. read
 * fetches the text and passes it to decode with the current time; write encodes the full list and
 * replaces the stored text. To change a single key, a caller has to read the list, edit it and
 * write all of it back.
 */
#include "app/core/storage/custom_keys_store.h"

#include <nlohmann/json.hpp>

#include "app/core/api/iso_date_time.h"

namespace zanvi {
namespace {

using Json = nlohmann::ordered_json;

// A member that may be a text, absent or null; any other type is damage.
bool optionalText(const Json& object, const char* key, std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return true;
  }
  if (!it->is_string()) {
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::vector<CustomKey> CustomKeysStore::decode(const QString& text, const QDateTime& now) {
  const std::string utf8 = text.toStdString();
  // The false turns parse exceptions off; bad JSON comes back as a discarded value instead.
  const Json value = Json::parse(utf8, nullptr, false);
  if (value.is_discarded() || !value.is_array()) {
    return {};
  }
  std::vector<CustomKey> keys;
  keys.reserve(value.size());
  for (const Json& item : value) {
    if (!item.is_object()) {
      // Decoding is all or nothing: one valid object followed by the number 5 gives no keys, not
      // one.
      return {};
    }
    std::optional<std::string> id;
    std::optional<std::string> link;
    std::optional<std::string> name;
    std::optional<std::string> addedAt;
    // optionalText accepts an absent member, so id and link are tested again for presence, while
    // name and addedAt may be missing. An empty id or link still passes.
    if (!optionalText(item, "id", id) || !id || !optionalText(item, "link", link) || !link ||
        !optionalText(item, "name", name) || !optionalText(item, "addedAt", addedAt)) {
      return {};
    }
    std::optional<QDateTime> time;
    if (addedAt) {
      time = parseIsoDateTime(QString::fromStdString(*addedAt));
    }
    keys.push_back({QString::fromStdString(*id), QString::fromStdString(name.value_or("")),
                    QString::fromStdString(*link), time.value_or(now)});
  }
  return keys;
}

QString CustomKeysStore::encode(const std::vector<CustomKey>& keys) {
  Json list = Json::array();
  for (const CustomKey& key : keys) {
    Json object = Json::object();
    // ordered_json keeps insertion order, so the members are stored in the order set here.
    object["id"] = key.id.toStdString();
    object["name"] = key.name.toStdString();
    object["link"] = key.link.toStdString();
    object["addedAt"] = localIsoText(key.addedAt).toStdString();
    list.push_back(std::move(object));
  }
  return QString::fromStdString(list.dump());
}

QCoro::Task<std::vector<CustomKey>> CustomKeysStore::read() {
  const std::optional<QString> text = co_await _store.read(QString::fromLatin1(kStoreKey));
  if (!text || text->isEmpty()) {
    co_return std::vector<CustomKey>();
  }
  co_return decode(*text, _now());
}

QCoro::Task<void> CustomKeysStore::write(std::vector<CustomKey> keys) {
  // Not a coroutine: the list is encoded before this returns, and the store's own task goes to the
  // caller, who must await it to see a failure.
  return _store.write(QString::fromLatin1(kStoreKey), encode(keys));
}

}  // namespace zanvi
