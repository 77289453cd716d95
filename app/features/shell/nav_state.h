#pragma once

#include <QObject>

namespace zanvi {

// The selected tab of the main shell, for every screen that switches tabs.
// Indices: 0 home, 1 servers, 2 plans, 3 settings, 5 keys (wide layout).
class NavState : public QObject {
  Q_OBJECT
  Q_PROPERTY(int index READ index NOTIFY changed)

 public:
  static constexpr int kHome = 0;
  static constexpr int kServers = 1;
  static constexpr int kPlans = 2;
  static constexpr int kSettings = 3;
  static constexpr int kKeys = 5;

  using QObject::QObject;

  int index() const { return _index; }
  // Stores a different index and notifies; the same index does nothing.
  Q_INVOKABLE void go(int index);

 signals:
  void changed();

 private:
  int _index = kHome;
};

}  // namespace zanvi
