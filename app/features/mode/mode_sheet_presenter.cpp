/*
 * Writes the chosen connection mode into the preferences and asks the sheet to close, with one
 * long path: taking the tunnel while the service is not ready. That path is a coroutine that sets
 * the busy flag, which the choose methods check, and on resuming finds out whether the presenter
 * still exists, whether the user closed the sheet and whether the service is usable. The sheet's
 * flags live in a shared block, so they can be read after the presenter is destroyed.
 */
#include "app/features/mode/mode_sheet_presenter.h"

#include <QPointer>

#include <exception>

#include "app/core/diagnostics.h"
#include "app/core/l10n/l.h"
#include "app/core/storage/app_prefs.h"
#include "app/core/vpn/console_log.h"
#include "engine/routing_rules.h"

namespace zanvi {

// Holds the shared flags and not the presenter, so an installation still running may ask mounted()
// at any time. It reads closed, not gone: a sheet pushed aside by the flow's own sheet still
// counts as mounted.
class ModeSheetPresenter::SheetView final : public ViewContext {
 public:
  explicit SheetView(std::shared_ptr<const SheetState> sheet) : _sheet(std::move(sheet)) {}
  bool mounted() const override { return !_sheet->closed; }

 private:
  std::shared_ptr<const SheetState> _sheet;
};

ModeSheetPresenter::ModeSheetPresenter(AppPrefs& prefs, ConsoleLog& console, Ports ports,
                                       QObject* parent)
    : QObject(parent), _prefs(prefs), _console(console), _ports(std::move(ports)) {
  QObject::connect(&_prefs, &AppPrefs::changed, this, &ModeSheetPresenter::changed);
}

QString ModeSheetPresenter::serviceLine() const {
  QString line;
  if (_status.ready()) {
    line = L::t("служба zanvi vpn работает", "zanvi vpn service is running");
  } else if (_status.installed) {
    line = L::t("служба zanvi vpn установлена, но не отвечает",
                "zanvi vpn service installed but not responding");
  } else {
    line = L::t("служба zanvi vpn не установлена", "zanvi vpn service not installed");
  }
  return line.toUpper();
}

bool ModeSheetPresenter::tunnel() const {
  return _prefs.desktopTunnel();
}

bool ModeSheetPresenter::onlyBlocked() const {
  return _prefs.domainRouting().mode == DomainRoutingMode::onlyBlocked;
}

QString ModeSheetPresenter::blockedText() const {
  return L::t(QStringLiteral("Через VPN только сайты и адреса из списков заблокированного в "
                             "России (%1, обновляются раз в сутки). Остальное напрямую."),
              QStringLiteral("Only sites and addresses from the lists of what is blocked in "
                             "Russia go through the VPN (%1, updated daily). Everything else "
                             "goes direct."))
      .arg(_ports.blockListSource);
}

void ModeSheetPresenter::setStatusMap(const QVariantMap& map) {
  HelperStatus status;
  // A key missing from the map reads as false or as an empty string, so an empty map describes a
  // service that is not installed.
  status.installed = map.value(QStringLiteral("installed")).toBool();
  status.reachable = map.value(QStringLiteral("reachable")).toBool();
  status.version = map.value(QStringLiteral("version")).toString();
  status.bundledVersion = map.value(QStringLiteral("bundledVersion")).toString();
  status.outdated = map.value(QStringLiteral("outdated")).toBool();
  setStatus(status);
}

void ModeSheetPresenter::setStatus(const HelperStatus& status) {
  _status = status;
  emit changed();
}

ViewContextPtr ModeSheetPresenter::view() const {
  return std::make_shared<SheetView>(_sheet);
}

void ModeSheetPresenter::chooseProxy() {
  if (_busy) {
    return;
  }
  _prefs.setDesktopTunnel(false);
  emit closeRequested(QStringLiteral("proxy"));
}

void ModeSheetPresenter::chooseRouting(bool blockedOnly) {
  if (_busy) {
    return;
  }
  const DomainRoutingMode mode =
      blockedOnly ? DomainRoutingMode::onlyBlocked : DomainRoutingMode::allTraffic;
  _prefs.setDomainRouting(_prefs.domainRouting().copyWith(mode));
  emit closeRequested(blockedOnly ? QStringLiteral("onlyBlocked") : QStringLiteral("allTraffic"));
}

void ModeSheetPresenter::chooseAllTraffic() {
  chooseRouting(false);
}

void ModeSheetPresenter::chooseOnlyBlocked() {
  chooseRouting(true);
}

void ModeSheetPresenter::chooseTunnel() {
  if (_busy) {
    return;
  }
  // QCoro starts the coroutine at once and lets it run on when the task object is dropped here.
  // The busy flag is set before the first suspension, so a second press already returns above.
  [[maybe_unused]] auto task = tunnelChosen();
}

QCoro::Task<void> ModeSheetPresenter::tunnelChosen() {
  if (!_status.ready()) {
    // Both are taken before the first co_await: self tells afterwards whether the presenter still
    // exists, and the copied pointer keeps the flags readable even if it does not.
    QPointer<ModeSheetPresenter> self(this);
    const std::shared_ptr<const SheetState> sheet = _sheet;
    _busy = true;
    emit changed();
    std::optional<bool> usable;
    HelperStatus fresh;
    QString failure;
    try {
      usable = co_await _ports.ensureHelper(view());
      // Tests self first, because _ports belongs to the presenter. For a closed sheet fresh stays
      // at its defaults, and the return for closed below keeps it from being stored.
      if (self && !sheet->closed) {
        fresh = co_await _ports.helperStatus();
      }
    } catch (const std::exception& e) {
      // A user's choice never ends in an escaped failure: the console tells it.
      failure = QString::fromUtf8(e.what());
    }
    if (!self) {
      co_return;
    }
    // Cleared before every finishIfGone() below, which emits nothing while the flag is set.
    _busy = false;
    if (!failure.isEmpty()) {
      _console.err(L::t("служба: ", "service: ") + failure);
      diagnostic(QStringLiteral("mode sheet: ") + failure);
      emit changed();
      finishIfGone();
      co_return;
    }
    if (sheet->closed) {
      emit changed();
      finishIfGone();
      co_return;
    }
    _status = fresh;
    // An empty result equals neither false nor true: it leaves the stored mode alone here, yet
    // still fails the test for true below.
    if (usable == false) {
      // Proxy mode was picked in the service sheet; it stays picked, as in the connect flow.
      _prefs.setDesktopTunnel(false);
    }
    emit changed();
    if (usable != true) {
      // A sheet still on screen simply shows the new status. One that was pushed aside is asked
      // for again, before done, while this presenter can still give its status().
      if (sheet->gone) {
        emit returnRequested();
      }
      finishIfGone();
      co_return;
    }
  }
  _prefs.setDesktopTunnel(true);
  emit closeRequested(QStringLiteral("tunnel"));
  finishIfGone();
}

void ModeSheetPresenter::sheetGone() {
  if (_sheet->gone) {
    return;
  }
  _sheet->gone = true;
  // Told apart once the current turn is over: a flow's sheet takes the mode sheet's place
  // while its own request is still being delivered.
  QMetaObject::invokeMethod(this, &ModeSheetPresenter::settleGone, Qt::QueuedConnection);
}

// If the user closes the sheet during an installation, _busy holds back done here and the
// coroutine emits it when it resumes. With nothing running, done follows at once.
void ModeSheetPresenter::settleGone() {
  // Pushed aside by the flow's own sheet, the choice goes on; otherwise the user closed it.
  if (!_sheet->flowSheetOpen) {
    _sheet->closed = true;
  }
  finishIfGone();
}

void ModeSheetPresenter::flowSheetShown() {
  _sheet->flowSheetOpen = true;
}

void ModeSheetPresenter::flowSheetClosed() {
  _sheet->flowSheetOpen = false;
}

void ModeSheetPresenter::finishIfGone() {
  if (_sheet->gone && !_busy) {
    emit done();
  }
}

}  // namespace zanvi
