#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "app/core/api/backend_client.h"
#include "app/core/api/backend_types.h"

namespace zanvi {

// Asks the backend for an invoice; the payment itself happens on the provider's page.
class PaymentsService {
 public:
  explicit PaymentsService(BackendClient& backend) : _backend(backend) {}

  // Throws AuthRequiredException when not signed in (after the retry rule), BackendFailure with
  // the server's text or the fallback text when refused, NetworkFailure on transport failures.
  QCoro::Task<InvoiceResult> createInvoice(std::optional<int> days, QString period, QString plan);

 private:
  BackendClient& _backend;
};

}  // namespace zanvi
