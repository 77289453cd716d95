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

void EdgeGlow::setBurst(qreal value) {
  if (value != burst_) {
    burst_ = value;
    update();
    emit changed();
  }
}

void EdgeGlow::setSteady(qreal value) {
  if (value != steady_) {
    steady_ = value;
    update();
    emit changed();
  }
}

void EdgeGlow::setColour(const QColor& colour) {
  if (colour != colour_) {
    colour_ = colour;
    update();
    emit changed();
  }
}

void EdgeGlow::setOriginY(qreal value) {
  if (value != originY_) {
    originY_ = value;
    update();
    emit changed();
  }
}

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
  if (burst_ > 0 && burst_ < 1) {
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(burst_);
    const qreal radius = eased * 1.05 * std::max(w, h);
    QPen ring(withAlpha(colour_, 0.3 * std::pow(1 - burst_, 1.4)));
    ring.setWidthF(40 + 90 * burst_);
    painter->setPen(ring);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QPointF(w / 2, h * originY_), radius, radius);
  }
  const qreal e = edgeStrength(burst_, steady_);
  if (e <= 0.001) {
    return;
  }
  const QColor inner = withAlpha(colour_, 0.5 * e);
  const QColor clear = withAlpha(colour_, 0);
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
  QPen frame(withAlpha(colour_, 0.8 * e));
  frame.setWidthF(kFrameWidth);
  painter->setPen(frame);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(QRectF(kFrameWidth / 2, kFrameWidth / 2, w - kFrameWidth, h - kFrameWidth));
}

}  // namespace zanvi
