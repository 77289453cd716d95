/*
 * Builds the invoice request, sends it through the signed-in path of BackendClient, and turns the
 * reply into an InvoiceResult. Refusals and unusable bodies become BackendFailure with a text that
 * can be shown, while exceptions of the send itself pass through to the caller.
 */
#include "app/core/api/payments_service.h"

#include "app/core/api/api_errors.h"
#include "app/core/api/qt_text.h"
#include "app/core/api/wire_replies.h"
#include "app/core/l10n/l.h"

namespace zanvi {

QCoro::Task<InvoiceResult> PaymentsService::createInvoice(std::optional<int> days, QString period,
                                                          QString plan) {
  wire::Json body = wire::Json::object();
  body["plan"] = plan.toStdString();
  body["period"] = period.toStdString();
  // A day count given with another period is dropped, and "days" without a count goes out without
  // the member.
  if (period == QLatin1String("days") && days) {
    body["days"] = *days;
  }
  HttpRequest call =
      _backend.request("POST", QString("/payments/create-invoice"), _backend.timeouts().invoice);
  call.jsonBody = QByteArray::fromStdString(body.dump());
  const HttpResponse response = co_await _backend.sendSignedIn(std::move(call));
  // This decoder gives none instead of throwing, so an HTML error page ends in the fallback text
  // below.
  const auto reply = wire::decodeObject(bytesView(response.body));
  const QString fallback = L::t(QString("Не удалось создать счёт, попробуйте позже"),
                                QString("Could not create an invoice, try again later"));
  if (response.status != 200 || !reply) {
    throw BackendFailure(toQString(wire::errorText(reply)).value_or(fallback));
  }
  try {
    const wire::InvoiceReply invoice = wire::readInvoice(*reply);
    co_return InvoiceResult{QString::fromStdString(invoice.paymentLink), invoice.amountUsd};
  } catch (const wire::WireError&) {
    // A 200 whose members have the wrong types is as useless to the user as a refusal.
    throw BackendFailure(fallback);
  }
}

}  // namespace zanvi
