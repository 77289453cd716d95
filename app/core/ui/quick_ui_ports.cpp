/*
 * Turns each sheet, snack or route request into a signal with a fresh id; a sheet or route flow
 * then sleeps until an answer signal carries that same id. One counter numbers all three kinds, so
 * ids do not repeat between them. The answers come in through finishSheet, snackAction and
 * routePopped.
 */
#include "app/core/ui/quick_ui_ports.h"

#include <QCoro/QCoroSignal>
#include <QVariantList>

namespace zanvi {

QCoro::Task<std::optional<QString>> QuickUiPorts::showSheet(ViewContextPtr view, SheetSpec sheet) {
  if (view && !view->mounted()) {
    co_return std::nullopt;
  }
  const int id = ++_nextId;
  QVariantList buttons;
  for (const SheetButton& button : sheet.buttons) {
    buttons << QVariantMap{{"choice", button.choice},
                           {"label", button.label},
                           {"primary", button.style == SheetButton::Style::primary}};
  }
  emit sheetRequested(id, QVariantMap{{"heading", sheet.heading},
                                      {"text", sheet.text},
                                      {"footnote", sheet.footnote},
                                      {"buttons", buttons}});
  // Several sheets may wait at once and each answer wakes them all, so an answer with another id
  // sends this flow back to waiting.
  for (;;) {
    auto [doneId, choice, chosen] = co_await qCoro(this, &QuickUiPorts::sheetFinished);
    if (doneId == id) {
      co_return chosen ? std::optional<QString>(choice) : std::nullopt;
    }
  }
}

void QuickUiPorts::finishSheet(int id, const QString& choice, bool chosen) {
  emit sheetFinished(id, choice, chosen);
}

void QuickUiPorts::showSnack(ViewContextPtr view, SnackSpec snack) {
  if (view && !view->mounted()) {
    return;
  }
  const int id = ++_nextId;
  // Only the latest message can still be acted on: a new one replaces it.
  _snackActions.clear();
  if (snack.onAction) {
    _snackActions.insert(id, std::move(snack.onAction));
  }
  emit snackRequested(id, snack.text, snack.actionLabel);
}

void QuickUiPorts::snackAction(int id) {
  // take removes the action before it runs, so a second press with the same id finds an empty
  // function and does nothing.
  auto action = _snackActions.take(id);
  if (action) {
    action();
  }
}

QCoro::Task<void> QuickUiPorts::pushRoute(ViewContextPtr view, QString route) {
  if (view && !view->mounted()) {
    co_return;
  }
  const int id = ++_nextId;
  emit routeRequested(id, route);
  for (;;) {
    const int doneId = co_await qCoro(this, &QuickUiPorts::routeFinished);
    if (doneId == id) {
      co_return;
    }
  }
}

void QuickUiPorts::routePopped(int id) {
  emit routeFinished(id);
}

}  // namespace zanvi
