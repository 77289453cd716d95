#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace zanvi {

// The selected tab of the main shell, for every screen that switches tabs, and the tabs the
// navigation offers, in their order.
class NavState : public QObject {
  Q_OBJECT
  Q_PROPERTY(zanvi::NavState::Tab index READ index NOTIFY changed)
  // The tab whose page a narrow window shows: it has no keys page and shows the settings.
  Q_PROPERTY(zanvi::NavState::Tab narrowIndex READ narrowIndex NOTIFY changed)
  // The navigation's tabs in order (Tab values, for QML's list<int>): the side column of a wide
  // window offers the keys too, the bottom bar of a narrow one does not.
  Q_PROPERTY(QList<int> sideTabs READ sideTabs CONSTANT)
  Q_PROPERTY(QList<int> barTabs READ barTabs CONSTANT)

 public:
  // In the navigation's order; each tab's page sits at its value.
  enum class Tab { Home, Servers, Plans, Settings, Keys };
  Q_ENUM(Tab)

  using QObject::QObject;

  Tab index() const { return _tab; }
  // Stores a different tab and notifies; the same tab does nothing.
  Q_INVOKABLE void go(zanvi::NavState::Tab tab);
  Tab narrowIndex() const { return _tab == Tab::Keys ? Tab::Settings : _tab; }
  QList<int> sideTabs() const { return tabs(true); }
  QList<int> barTabs() const { return tabs(false); }

 signals:
  void changed();

 private:
  static QList<int> tabs(bool wide);

  Tab _tab = Tab::Home;
};

}  // namespace zanvi
