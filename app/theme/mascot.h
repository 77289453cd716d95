#pragma once

#include <QElapsedTimer>
#include <QQuickPaintedItem>
#include <QTimer>

namespace zanvi {

// A small pixel figure that shows the connection's mood, redrawn 15 times a second.
// Moods, in order: idle, working, happy, error.
class Mascot : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(int mood READ mood WRITE setMood NOTIFY moodChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

 public:
  enum Mood { idle, working, happy, error };
  Q_ENUM(Mood)

  explicit Mascot(QQuickItem* parent = nullptr);

  int mood() const { return _mood; }
  void setMood(int mood);
  bool running() const { return _timer.isActive(); }
  void setRunning(bool running);

  // Whether the eyes are shut `seconds` into the animation.
  static bool blinking(int mood, double seconds);
  // Breathing scale `seconds` into the animation.
  static double breath(double seconds);

  void paint(QPainter* painter) override;

 signals:
  void moodChanged();
  void runningChanged();

 private:
  int _mood = idle;
  QTimer _timer;
  QElapsedTimer _clock;
};

}  // namespace zanvi
