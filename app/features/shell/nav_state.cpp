#include "app/features/shell/nav_state.h"

namespace zanvi {

void NavState::go(int index) {
  if (index == index_) {
    return;
  }
  index_ = index;
  emit changed();
}

}  // namespace zanvi
