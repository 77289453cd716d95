#pragma once

#include <QElapsedTimer>
#include <QQuickPaintedItem>
#include <QTimer>

#include "app/core/ui/connection_look.h"

namespace zanvi {

// A small pixel figure that shows the connection's mood, redrawn 15 times a second.
class Mascot : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(zanvi::look_enums::Mood mood READ mood WRITE setMood NOTIFY moodChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

 public:
  explicit Mascot(QQuickItem* parent = nullptr);

  Mood mood() const { return _mood; }
  void setMood(Mood mood);
  bool running() const { return _timer.isActive(); }
  void setRunning(bool running);

  // Whether the eyes are shut `seconds` into the animation.
  static bool blinking(Mood mood, double seconds);
  // Breathing scale `seconds` into the animation.
  static double breath(double seconds);

  void paint(QPainter* painter) override;

 signals:
  void moodChanged();
  void runningChanged();

 private:
  Mood _mood = Mood::Idle;
  QTimer _timer;
  QElapsedTimer _clock;
};

}  // namespace zanvi
