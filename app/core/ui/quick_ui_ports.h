#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

#include "app/core/ui/ui_ports.h"

namespace zanvi {

// The logic's sheets, short messages and routes, drawn by the QML frame. Each request is a
// signal with an id; the frame answers through the invokables, which resume the waiting flow.
class QuickUiPorts : public QObject, public UiPorts {
  Q_OBJECT

 public:
  using QObject::QObject;

  QCoro::Task<std::optional<QString>> showSheet(ViewContextPtr view, SheetSpec sheet) override;
  void showSnack(ViewContextPtr view, SnackSpec snack) override;
  QCoro::Task<void> pushRoute(ViewContextPtr view, QString route) override;

  // The sheet `id` closed, with the pressed button's choice or, when `chosen` is false, none.
  Q_INVOKABLE void finishSheet(int id, const QString& choice, bool chosen);
  Q_INVOKABLE void snackAction(int id);
  Q_INVOKABLE void routePopped(int id);

 signals:
  // spec: {heading, text, footnote, buttons: [{choice, label, primary}]}
  void sheetRequested(int id, const QVariantMap& spec);
  void snackRequested(int id, const QString& text, const QString& actionLabel);
  void routeRequested(int id, const QString& route);
  void sheetFinished(int id, const QString& choice, bool chosen);
  void routeFinished(int id);

 private:
  int _nextId = 0;
  QHash<int, std::function<void()>> _snackActions;
};

}  // namespace zanvi
