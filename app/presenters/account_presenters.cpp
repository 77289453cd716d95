// The presenters of the sign-in pages, the Telegram wait sheet, settings, the referral sheet and
// the FAQ.

#include "app/app_objects.h"

namespace zanvi {

void addAccountPresenters(PresenterFactories& factories) {
  (void)factories;
}

}  // namespace zanvi
