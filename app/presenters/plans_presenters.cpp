// The presenters of the subscription screen and the connection mode sheet.

#include "app/app_objects.h"

namespace zanvi {

void addPlansPresenters(PresenterFactories& factories) {
  (void)factories;
}

}  // namespace zanvi
