#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "app/core/storage/secure_store.h"

namespace zanvi {

// One imported share link.
struct CustomKey {
  QString id;    // "key-" + lower-case hexadecimal, unique within the list
  QString name;  // display name; may be empty
  QString link;  // trimmed share link
  QDateTime addedAt;

  friend bool operator==(const CustomKey&, const CustomKey&) = default;
};

// The user's imported keys as one JSON array under one secure-store key. Holds no state.
class CustomKeysStore {
 public:
  static constexpr const char* kStoreKey = "dededevo_custom_keys";

  explicit CustomKeysStore(
      SecureStore& store,
      std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); })
      : _store(store), _now(std::move(now)) {}

  // A missing, empty or damaged value reads as an empty list (and is left as it is).
  QCoro::Task<std::vector<CustomKey>> read();
  // Replaces the stored list; a store failure reaches the caller.
  QCoro::Task<void> write(std::vector<CustomKey> keys);

  // The stored text; anything but an array of objects with text "id" and "link" gives nothing.
  // A missing or unreadable "addedAt" becomes `now`.
  static std::vector<CustomKey> decode(const QString& text, const QDateTime& now);
  static QString encode(const std::vector<CustomKey>& keys);

 private:
  SecureStore& _store;
  std::function<QDateTime()> _now;
};

}  // namespace zanvi
