#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace zanvi {

// Keyboard focus helpers the views share (QML singleton "KeyFocus"):
// - `cue`: focus rings show only once the keyboard moves the focus (Tab, arrows) and hide
//   again on a pointer press, as desktop systems hide their focus cues for mouse users;
// - `enter`: gives the focus to what a page, sheet or dialog opens with;
// - `step`: the arrow keys' move to the next focusable item of a group (a list, a chip row);
// - `restore`: gives the focus back to an item when a sheet or page over it closes;
// - `reveal`: scrolls the enclosing lists so that a focused item is in view (the window calls
//   it for every item that takes the focus);
// - `keepListOrder`: keeps a list view's rows in Tab order.
class KeyFocus : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool cue READ cue NOTIFY cueChanged)

 public:
  explicit KeyFocus(QObject* parent = nullptr);

  bool cue() const { return _cue; }

  // The first visible field inside `container` marked auto-focus (`autoFocus: true`),
  // else the first item inside it that takes Tab focus, else the container itself. Lists
  // inside it that are waiting to make their rows make them first.
  Q_INVOKABLE void enter(QQuickItem* container);
  // Moves the focus from `from` to the next (or previous) item in the Tab order that lies
  // inside `group`; false (focus unchanged) at the group's ends.
  Q_INVOKABLE bool step(QQuickItem* from, QQuickItem* group, bool forward);
  // Focuses `item` again if it is shown, else its nearest shown focus scope (a pair of
  // buttons that swap keeps the focus on the one now shown). Nothing when it is gone.
  Q_INVOKABLE void restore(QQuickItem* item);
  // Tab follows the order of the items in the scene, where a list view makes its footer
  // first and its rows in the order they are made or reused: on the next turn of the event
  // loop, puts `view`'s header first, its rows by their `index`, then its footer. Calls for
  // the same view until then are one.
  Q_INVOKABLE void keepListOrder(QQuickItem* view);
  // Scrolls every list (Flickable) around `item` just enough to show it whole; an item taller
  // than a list is only brought into it.
  Q_INVOKABLE void reveal(QQuickItem* item);

 signals:
  void cueChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setCue(bool on);
  void orderPendingLists();
  bool _cue = false;
  QList<QPointer<QQuickItem>> _pendingLists;
};

}  // namespace zanvi
