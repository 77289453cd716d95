#pragma once

// The own keys the benchmarks seed a store with: distinct share links, one server each.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <vector>

#include "app/core/storage/custom_keys_store.h"
#include "app/core/storage/secure_store.h"
#include "app/features/servers/custom_server_entry.h"

namespace zanvi::bench {

inline QString ownKeyLink(int i) {
  return QStringLiteral(
             "vless://%1-2222-3333-4444-555555555555@node%2.example.com:443"
             "?security=tls&sni=node%2.example.com#Node%20%2")
      .arg(10000000 + i)
      .arg(i);
}

// Writes `count` own keys into `secure` through the app's own store code.
inline void seedOwnKeys(SecureStore& secure, int count) {
  CustomKeysStore store(secure);
  std::vector<CustomKey> list;
  for (int i = 0; i < count; ++i) {
    list.push_back(
        {customKeyId(ownKeyLink(i)), QString(), ownKeyLink(i), QDateTime::currentDateTime()});
  }
  QCoro::waitFor(store.write(list));
}

}  // namespace zanvi::bench
