/*
 * Draws a figure from filled rectangles on a 16 by 16 grid, working out its pose from the elapsed
 * time at each paint. The timer only asks for repaints, so a late frame skips ahead instead of
 * slowing the motion. paint() first centres, scales and jitters the painter, then lays the parts
 * from back to front, later ones covering earlier ones.
 */
#include "app/theme/mascot.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zanvi {

namespace {

constexpr int kGrid = 16;
// Integer division: 66 ms.
constexpr int kFrameMs = 1000 / 15;
const QColor kBody(0xFFF4F1EA);
const QColor kInk(0xFF0C0C0E);
const QColor kGood(0xFF3FE0A8);
const QColor kBad(0xFFFF4433);
const QColor kBusy(0xFFFF8A33);

}  // namespace

Mascot::Mascot(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(false);
  _timer.setInterval(kFrameMs);
  connect(&_timer, &QTimer::timeout, this, [this] { update(); });
  _clock.start();
  _timer.start();
}

void Mascot::setMood(Mood mood) {
  if (mood != _mood) {
    _mood = mood;
    update();
    emit moodChanged();
  }
}

void Mascot::setRunning(bool running) {
  // The timer's own state serves as the property. The clock runs on while the timer is stopped, so
  // the figure resumes at the current pose, not where it paused.
  if (running == _timer.isActive()) {
    return;
  }
  if (running) {
    _timer.start();
  } else {
    _timer.stop();
  }
  emit runningChanged();
}

bool Mascot::blinking(Mood mood, double seconds) {
  switch (mood) {
    case Mood::Idle:
      // Shut for the first 0.14 s of every 3.7 s: 7.5 s leaves 0.1, shut; 8 s leaves 0.6, open.
      return std::fmod(seconds, 3.7) < 0.14;
    case Mood::Happy:
      return std::fmod(seconds, 5.1) < 0.14;
    case Mood::Error: {
      const double phase = std::fmod(seconds, 0.9);
      // Two blinks in each 0.9 s: 1.2 s leaves 0.3, inside the second.
      return phase < 0.12 || (phase >= 0.25 && phase < 0.37);
    }
    default:
      return false;
  }
}

double Mascot::breath(double seconds) {
  return 1 + 0.02 * std::sin(2 * std::numbers::pi * seconds / 3.2);
}

void Mascot::paint(QPainter* painter) {
  const double t = _clock.elapsed() / 1000.0;
  const qreal side = std::min(width(), height());
  const qreal cell = side / kGrid;
  const int frame = int(t * 15);

  // The origin sits at the centre while scaling, so the figure breathes about its middle; the last
  // translate moves it to the grid's top left corner.
  painter->translate(width() / 2, height() / 2);
  const double scale = breath(t);
  painter->scale(scale, scale);
  if (_mood == Mood::Working) {
    painter->translate(frame % 2 == 0 ? 1 : -1, 0);  // the jitter of one unit
  }
  painter->translate(-side / 2, -side / 2);

  if (_mood == Mood::Happy) {
    QRadialGradient halo(QPointF(side / 2, side / 2), side / 2);
    halo.setColorAt(0.0, QColor(63, 224, 168, 110));
    halo.setColorAt(1.0, QColor(63, 224, 168, 0));
    painter->fillRect(QRectF(0, 0, side, side), halo);
  }
  auto cells = [&](int column, int row, int w, int h, const QColor& colour) {
    // Grown by 0.2 on each side so that neighbours overlap and no seams show when a cell is not a
    // whole number of pixels.
    painter->fillRect(QRectF(column * cell - 0.2, row * cell - 0.2, w * cell + 0.4, h * cell + 0.4),
                      colour);
  };

  // Antenna: bobs with the mood's own rhythm (fast working, slow happy).
  const double speed = _mood == Mood::Working ? 4.0 : (_mood == Mood::Happy ? 0.8 : 1.6);
  const int bob = std::sin(t * speed * std::numbers::pi) > 0 ? 0 : 1;
  const QColor tip = _mood == Mood::Error ? kBad : (_mood == Mood::Working ? kBusy : kGood);
  cells(7, 1 + bob, 2, 2, tip);
  // Drawn after the tip, which reaches down into this row when `bob` is 1.
  cells(7, 3, 2, 1, kBody);

  // Head and body.
  cells(3, 4, 10, 8, kBody);
  cells(4, 12, 8, 2, kBody);
  cells(5, 14, 2, 1, kBody);
  cells(9, 14, 2, 1, kBody);

  // Eyes: working looks from side to side.
  const int look = _mood == Mood::Working ? (frame / 4) % 3 - 1 : 0;
  // `look` holds -1, 0 or 1 for four frames each: frame 9 gives 2 % 3 - 1 = 1, a column to the
  // right. Shut eyes keep only the lower row.
  if (blinking(_mood, t)) {
    cells(5 + look, 7, 2, 1, kInk);
    cells(9 + look, 7, 2, 1, kInk);
  } else {
    cells(5 + look, 6, 2, 2, _mood == Mood::Error ? kBad : kInk);
    cells(9 + look, 6, 2, 2, _mood == Mood::Error ? kBad : kInk);
  }

  // Mouth by mood.
  switch (_mood) {
    case Mood::Happy:
      cells(5, 9, 1, 1, kInk);
      cells(6, 10, 4, 1, kInk);
      cells(10, 9, 1, 1, kInk);
      break;
    case Mood::Error:
      cells(5, 10, 1, 1, kInk);
      cells(6, 9, 4, 1, kInk);
      cells(10, 10, 1, 1, kInk);
      break;
    case Mood::Working:
      cells(7, 9, 2, 2, kInk);
      break;
    default:
      cells(6, 10, 4, 1, kInk);
      break;
  }
}

}  // namespace zanvi
