/*
 * Paints a ring that grows and fades while the flash runs, then glowing bands and a thin frame
 * along the four edges. The setters store a value, schedule a repaint and emit the one shared
 * signal; paint() later reads the stored values. edgeStrength() merges flash and steady glow into
 * the single number that scales both bands and frame.
 */
#include "app/theme/edge_glow.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zanvi {

namespace {

constexpr qreal kEdgeDepth = 64;
constexpr qreal kFrameWidth = 2;

QColor withAlpha(QColor colour, qreal alpha) {
  colour.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
  return colour;
}

}  // namespace

EdgeGlow::EdgeGlow(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAcceptedMouseButtons(Qt::NoButton);
  setAcceptHoverEvents(false);
}

// The comparison keeps a binding that writes the same value again from causing a repaint and
// another signal.
void EdgeGlow::setBurst(qreal value) {
  if (value != _burst) {
    _burst = value;
    update();
    emit changed();
  }
}

void EdgeGlow::setSteady(qreal value) {
  if (value != _steady) {
    _steady = value;
    update();
    emit changed();
  }
}

void EdgeGlow::setColour(const QColor& colour) {
  if (colour != _colour) {
    _colour = colour;
    update();
    emit changed();
  }
}

void EdgeGlow::setOriginY(qreal value) {
  if (value != _originY) {
    _originY = value;
    update();
    emit changed();
  }
}

// The edges join the flash once b passes 0.3, peak at 0.65 and fall back by 1. With b = 0.65 the
// sine is 1, so s = 0 gives 0.95, while s = 1 gives 1.13, clamped to 1.
qreal EdgeGlow::edgeStrength(qreal b, qreal s) {
  qreal e = 0.18 * s;
  if (b > 0.3 && b < 1) {
    e += 0.95 * std::sin(std::numbers::pi * (b - 0.3) / 0.7);
  }
  return std::clamp(e, 0.0, 1.0);
}

void EdgeGlow::paint(QPainter* painter) {
  const qreal w = width();
  const qreal h = height();
  painter->setRenderHint(QPainter::Antialiasing);
  if (_burst > 0 && _burst < 1) {
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(_burst);
    const qreal radius = eased * 1.05 * std::max(w, h);
    QPen ring(withAlpha(_colour, 0.3 * std::pow(1 - _burst, 1.4)));
    ring.setWidthF(40 + 90 * _burst);
    painter->setPen(ring);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QPointF(w / 2, h * _originY), radius, radius);
  }
  const qreal e = edgeStrength(_burst, _steady);
  if (e <= 0.001) {
    return;
  }
  const QColor inner = withAlpha(_colour, 0.5 * e);
  const QColor clear = withAlpha(_colour, 0);
  auto edge = [&](QPointF from, QPointF to, const QRectF& area) {
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, clear);
    painter->fillRect(area, gradient);
  };
  edge({0, 0}, {0, kEdgeDepth}, QRectF(0, 0, w, kEdgeDepth));
  edge({0, h}, {0, h - kEdgeDepth}, QRectF(0, h - kEdgeDepth, w, kEdgeDepth));
  edge({0, 0}, {kEdgeDepth, 0}, QRectF(0, 0, kEdgeDepth, h));
  edge({w, 0}, {w - kEdgeDepth, 0}, QRectF(w - kEdgeDepth, 0, kEdgeDepth, h));
  QPen frame(withAlpha(_colour, 0.8 * e));
  frame.setWidthF(kFrameWidth);
  painter->setPen(frame);
  painter->setBrush(Qt::NoBrush);
  // A pen is centred on its path, so the rectangle is inset by half the frame width; otherwise the
  // outer half would fall outside the item.
  painter->drawRect(QRectF(kFrameWidth / 2, kFrameWidth / 2, w - kFrameWidth, h - kFrameWidth));
}

}  // namespace zanvi
