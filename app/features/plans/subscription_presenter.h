#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "app/core/api/backend_types.h"
#include "app/core/api/plans_catalog.h"
#include "app/core/ui/ui_ports.h"
#include "app/features/plans/plans_look.h"

namespace zanvi {

class AppFx;

// The subscription tab: the chosen period and day count, the three plan cards as the view
// draws them, and the purchase behind the paid plans' buttons.
class SubscriptionPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(int period READ periodIndex NOTIFY changed)  // index into the period chips
  Q_PROPERTY(int days READ days NOTIFY changed)
  Q_PROPERTY(QString buying READ buying NOTIFY changed)  // plan id; empty when none
  Q_PROPERTY(bool byDays READ byDays NOTIFY changed)
  Q_PROPERTY(bool canFewerDays READ canFewerDays NOTIFY changed)
  Q_PROPERTY(bool canMoreDays READ canMoreDays NOTIFY changed)
  // The period chips in display order, each a PeriodChip.
  Q_PROPERTY(QVariantList periods READ periods NOTIFY changed)
  // The cards in display order, each a PlanCard.
  Q_PROPERTY(QVariantList plans READ plans NOTIFY changed)

 public:
  static constexpr int kMinDays = 7;
  static constexpr int kMaxDays = 29;

  struct Ports {
    std::function<bool()> signedIn;
    std::function<QString()> plan;  // the session's plan name; empty when none
    std::function<std::optional<QDateTime>()> planExpiresAt;
    std::function<QDateTime()> now;
    // Throws AuthRequiredException when the backend wants a new sign-in, or another failure.
    std::function<QCoro::Task<InvoiceResult>(std::optional<int> days, QString period, QString plan)>
        createInvoice;
    // The system browser; failures are not reported.
    std::function<void(const QUrl&)> openUrl;
    std::function<ViewContextPtr(QObject* item)> viewContext;
    QUrl refundPolicyUrl;
  };

  struct Deps {
    AppFx& fx;
    UiPorts& ui;
  };

  // `sources` are the objects whose `changed()` makes the cards redraw (the session).
  SubscriptionPresenter(Deps deps, Ports ports, const QList<QObject*>& sources,
                        QObject* parent = nullptr);

  PlanPeriod period() const { return _period; }
  int periodIndex() const { return static_cast<int>(_period); }
  int days() const { return _days; }
  QString buying() const { return _buying.value_or(QString()); }
  bool byDays() const { return _period == PlanPeriod::days; }
  bool canFewerDays() const { return _days > kMinDays; }
  bool canMoreDays() const { return _days < kMaxDays; }
  QVariantList periods() const;
  QVariantList plans() const;
  QList<PlanCard> cards() const;

  // The user's current plan id ("free", "plus", "premium"), none for a guest.
  std::optional<QString> currentPlan() const;

  Q_INVOKABLE void selectPeriod(int index);
  // Clamped to the picker's range.
  Q_INVOKABLE void setDays(int days);
  Q_INVOKABLE void stepDays(int delta) { setDays(_days + delta); }
  // A card's button, pressed in the view `item`.
  Q_INVOKABLE void press(const QString& planId, QObject* item);
  Q_INVOKABLE void openRefundPolicy();

  // Creates the invoice for `planId` and opens its payment page; finishes when done.
  QCoro::Task<void> purchase(QString planId, ViewContextPtr view);

 signals:
  void changed();

 private:
  PlanCard card(const QString& id) const;
  QString priceOf(const QString& id) const;
  QString sublineOf(const QString& id) const;
  QString buttonLabelOf(const QString& id) const;
  ViewContextPtr viewOf(QObject* item) const;

  AppFx& _fx;
  UiPorts& _ui;
  Ports _ports;
  PlanPeriod _period = PlanPeriod::year;
  int _days = kMinDays;
  std::optional<QString> _buying;
};

}  // namespace zanvi
