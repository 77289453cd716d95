#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace zanvi {

// The view that started a flow. Flows ask it after every wait whether they may still show
// sheets, messages or routes for it.
class ViewContext {
 public:
  virtual ~ViewContext() = default;
  // The view still exists and is shown in a window.
  virtual bool mounted() const = 0;
};

using ViewContextPtr = std::shared_ptr<const ViewContext>;

// A QML item, held weakly. `inWindow` tells whether the item is attached to a window (the
// Quick layer passes one that asks QQuickItem::window(), which this library cannot link);
// without it the item counts as shown while it lives.
class ItemViewContext final : public ViewContext {
 public:
  using WindowProbe = std::function<bool(const QObject* item)>;

  explicit ItemViewContext(QObject* item, WindowProbe inWindow = {})
      : _item(item), _inWindow(std::move(inWindow)) {}
  bool mounted() const override {
    return !_item.isNull() && (!_inWindow || _inWindow(_item.data()));
  }
  QObject* item() const { return _item.data(); }

 private:
  QPointer<QObject> _item;
  WindowProbe _inWindow;
};

}  // namespace zanvi
