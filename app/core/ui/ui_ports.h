#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/ui/view_context.h"

namespace zanvi {

// A bottom sheet as data; one sheet view draws every such sheet.
struct SheetButton {
  enum class Style { primary, outline };
  QString choice;  // what the sheet answers when this button is pressed
  QString label;
  Style style = Style::primary;

  friend bool operator==(const SheetButton&, const SheetButton&) = default;
};

struct SheetSpec {
  QString heading;
  QString text;
  std::vector<SheetButton> buttons;
  QString footnote;  // small, centred; empty when none

  friend bool operator==(const SheetSpec&, const SheetSpec&) = default;
};

// A short floating message; one with an action stays until the action is pressed.
struct SnackSpec {
  QString text;
  QString actionLabel;             // empty: no action
  std::function<void()> onAction;  // run when the action is pressed
};

// How the logic reaches the views. The QML layer implements it; tests substitute it.
class UiPorts {
 public:
  virtual ~UiPorts() = default;
  // The chosen button's `choice`, or none when the sheet was closed without one.
  virtual QCoro::Task<std::optional<QString>> showSheet(ViewContextPtr view, SheetSpec sheet) = 0;
  virtual void showSnack(ViewContextPtr view, SnackSpec snack) = 0;
  // Pushes a named route ("/login") and finishes when it is popped again.
  virtual QCoro::Task<void> pushRoute(ViewContextPtr view, QString route) = 0;
};

}  // namespace zanvi
