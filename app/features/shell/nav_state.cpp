/*
 * Switches the selected tab, notifying only on a real change, and builds the navigation's tab
 * lists, with keys for wide windows only.
 */
#include "app/features/shell/nav_state.h"

namespace zanvi {

void NavState::go(Tab tab) {
  if (tab == _tab) {
    return;
  }
  _tab = tab;
  emit changed();
}

QList<int> NavState::tabs(bool wide) {
  QList<int> all;
  for (Tab tab : {Tab::Home, Tab::Servers, Tab::Plans, Tab::Settings, Tab::Keys}) {
    if (wide || tab != Tab::Keys) {
      all << int(tab);
    }
  }
  return all;
}

}  // namespace zanvi
