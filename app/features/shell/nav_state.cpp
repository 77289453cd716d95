#include "app/features/shell/nav_state.h"

namespace zanvi {

void NavState::go(int index) {
  if (index == _index) {
    return;
  }
  _index = index;
  emit changed();
}

}  // namespace zanvi
