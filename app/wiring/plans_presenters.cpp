// The presenters of the subscription screen and the connection mode sheet.

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

#include "app/app_objects.h"
#include "app/core/api/payments_service.h"
#include "app/core/diagnostics.h"
#include "app/features/mode/mode_sheet_presenter.h"
#include "app/features/plans/subscription_presenter.h"
#include "app/features/settings/settings_presenter.h"
#include "app/wiring/presenters.h"
#include "app/wiring/url_opening.h"

namespace zanvi {

namespace {

// Shows the mode sheet again through the same opener the settings screen uses. One opener per
// engine, kept as its child: the sheets it makes live in its context.
void reopenModeSheet(QQmlEngine& engine, const QVariantMap& helperStatus, bool vpnActive) {
  const QString name = QStringLiteral("modeSheetOpener");
  QObject* opener = engine.findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
  if (opener == nullptr) {
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/zanvi/app/features/mode/ModeSheetOpener.qml")));
    opener = component.create();
    if (opener == nullptr) {
      diagnostic(QStringLiteral("mode sheet: ") + component.errorString());
      return;
    }
    opener->setObjectName(name);
    opener->setParent(&engine);
  }
  QMetaObject::invokeMethod(opener, "open", Q_ARG(QVariant, helperStatus),
                            Q_ARG(QVariant, vpnActive));
}

}  // namespace

SubscriptionPresenter* Presenters::subscription(QObject* owner) {
  AppObjects& o = _objects;
  AuthState* auth = o.auth.get();
  Clock* clock = o.clock;
  SubscriptionPresenter::Ports ports;
  ports.signedIn = [auth] { return auth->signedIn(); };
  ports.plan = [auth] { return auth->planText(); };
  ports.planExpiresAt = [auth] { return auth->planExpiresAt(); };
  ports.now = [clock] { return clock->now(); };
  ports.createInvoice = [auth](std::optional<int> days, QString period,
                               QString plan) -> QCoro::Task<InvoiceResult> {
    PaymentsService payments(auth->api());
    co_return co_await payments.createInvoice(days, std::move(period), std::move(plan));
  };
  // The payment link comes from the backend.
  ports.openUrl = [](const QUrl& url) { openExternally(url); };
  ports.viewContext = viewContextFor;
  ports.refundPolicyUrl =
      QUrl(QString::fromStdString(o.settings.siteOrigin) + QStringLiteral("/refund-policy.html"));
  return kept(new SubscriptionPresenter(SubscriptionPresenter::Deps{*o.fx, *o.ui}, std::move(ports),
                                        {o.auth.get()}, owner));
}

// The presenter outlives its sheet while a service installation it started still runs: the
// flow's service sheet takes the mode sheet's place on screen, and the mode sheet comes back
// when the tunnel was not taken.
ModeSheetPresenter* Presenters::modeSheet(QObject* owner) {
  AppObjects& o = _objects;
  ConnectFlow* flow = o.flow.get();
  DesktopBridge* bridge = o.bridge.get();
  ModeSheetPresenter::Ports ports;
  ports.ensureHelper = [flow](ViewContextPtr view) { return flow->ensureHelper(std::move(view)); };
  ports.helperStatus = [bridge] { return bridge->helperStatus(); };
  ports.blockListSource = QString::fromStdString(o.settings.blockListSource);
  auto* presenter = new ModeSheetPresenter(*o.prefs, *o.console, std::move(ports), o.ui.get());
  QObject::connect(o.ui.get(), &QuickUiPorts::sheetRequested, presenter,
                   &ModeSheetPresenter::flowSheetShown);
  QObject::connect(o.ui.get(), &QuickUiPorts::sheetFinished, presenter,
                   &ModeSheetPresenter::flowSheetClosed);
  QObject::connect(presenter, &ModeSheetPresenter::done, presenter, &QObject::deleteLater);
  if (QQmlEngine* engine = owner != nullptr ? qmlEngine(owner) : nullptr) {
    VpnService* vpn = o.vpn.get();
    QPointer<QQmlEngine> weakEngine(engine);
    QObject::connect(
        presenter, &ModeSheetPresenter::returnRequested, presenter, [presenter, vpn, weakEngine] {
          if (weakEngine) {
            reopenModeSheet(*weakEngine, SettingsPresenter::helperStatusMap(presenter->status()),
                            vpn->state() != VpnConnectionState::disconnected);
          }
        });
  }
  // The sheet leaves the window at once when it closes or is replaced; its deletion comes later.
  if (auto* item = qobject_cast<QQuickItem*>(owner)) {
    QObject::connect(item, &QQuickItem::windowChanged, presenter,
                     [presenter](QQuickWindow* window) {
                       if (window == nullptr) {
                         presenter->sheetGone();
                       }
                     });
  }
  if (owner != nullptr) {
    QObject::connect(owner, &QObject::destroyed, presenter, &ModeSheetPresenter::sheetGone);
  }
  return kept(presenter);
}

}  // namespace zanvi
