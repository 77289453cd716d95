#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/ui/view_context.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class AppPrefs;
class ConsoleLog;

// The connection mode sheet: full tunnel or system proxy, all traffic or blocked sites only.
// Choosing the tunnel while the tunnel service is not ready first runs the connect flow's
// service installation.
//
// The flow's own service sheet may take the mode sheet's place on screen; the choice then
// carries on, and the mode sheet counts as open until it ends. Only a sheet closed by the user
// stops it. A choice that ends without the tunnel asks for the sheet back, with the status the
// service has now. Proxy mode picked in the service sheet is the user's choice and is kept.
class ModeSheetPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool serviceReady READ serviceReady NOTIFY changed)
  Q_PROPERTY(QString serviceLine READ serviceLine NOTIFY changed)
  Q_PROPERTY(bool tunnel READ tunnel NOTIFY changed)
  Q_PROPERTY(bool onlyBlocked READ onlyBlocked NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString blockedText READ blockedText CONSTANT)

 public:
  struct Ports {
    // The connect flow's service installation: true when the service is usable now.
    std::function<QCoro::Task<std::optional<bool>>(ViewContextPtr view)> ensureHelper;
    std::function<QCoro::Task<HelperStatus>()> helperStatus;
    QString blockListSource;  // named in the blocked-sites option
  };

  ModeSheetPresenter(AppPrefs& prefs, ConsoleLog& console, Ports ports, QObject* parent = nullptr);

  const HelperStatus& status() const { return _status; }
  bool serviceReady() const { return _status.ready(); }
  QString serviceLine() const;
  bool tunnel() const;
  bool onlyBlocked() const;
  bool busy() const { return _busy; }
  QString blockedText() const;

  // The service status the sheet was opened with, as a map with HelperStatus's field names.
  Q_INVOKABLE void setStatusMap(const QVariantMap& status);
  void setStatus(const HelperStatus& status);

  Q_INVOKABLE void chooseTunnel();
  Q_INVOKABLE void chooseProxy();
  Q_INVOKABLE void chooseAllTraffic();
  Q_INVOKABLE void chooseOnlyBlocked();
  QCoro::Task<void> tunnelChosen();

  // The sheet's view left the window: closed by the user, or pushed aside by a flow's sheet
  // (which is told by the flow's sheet request arriving in the same turn).
  void sheetGone();
  // A sheet of the flows was shown or answered.
  void flowSheetShown();
  void flowSheetClosed();
  // The view the installation runs for: shown until the user closes the sheet.
  ViewContextPtr view() const;

 signals:
  void changed();
  // The sheet should close; `choice` is "tunnel", "proxy", "allTraffic" or "onlyBlocked".
  void closeRequested(const QString& choice);
  // The flow's sheet pushed this one aside and the tunnel was not taken: show the mode sheet
  // again, with `status()`.
  void returnRequested();
  // The sheet is gone and nothing runs any more: the presenter may go.
  void done();

 private:
  struct SheetState {
    bool closed = false;         // closed by the user
    bool gone = false;           // its view no longer exists
    bool flowSheetOpen = false;  // a flow's sheet is shown
  };
  class SheetView;

  void chooseRouting(bool onlyBlocked);
  void settleGone();
  void finishIfGone();

  AppPrefs& _prefs;
  ConsoleLog& _console;
  Ports _ports;
  HelperStatus _status;
  bool _busy = false;
  std::shared_ptr<SheetState> _sheet = std::make_shared<SheetState>();
};

}  // namespace zanvi
