// The presenters of the servers and keys screens.

#include "app/app_objects.h"

namespace zanvi {

void addServersPresenters(PresenterFactories& factories) {
  (void)factories;
}

}  // namespace zanvi
