#include "app/theme/flood_surface.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace zanvi {

namespace {

constexpr int kFloodMs = 760;
constexpr int kPulseMs = 1400;
constexpr qreal kGrainScale = 1.0 / 2.2;
constexpr int kDotSpacing = 24;

}  // namespace

FloodSurface::FloodSurface(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setOpaquePainting(true);
  flood_.setStartValue(0.0);
  flood_.setEndValue(1.0);
  flood_.setDuration(kFloodMs);
  flood_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&flood_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  connect(&flood_, &QVariantAnimation::stateChanged, this, [this] {
    emit floodingChanged();
    update();
  });
  pulse_.setStartValue(0.0);
  pulse_.setEndValue(1.0);
  pulse_.setDuration(kPulseMs);
  pulse_.setEasingCurve(QEasingCurve::InOutSine);
  connect(&pulse_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // Back and forth: each run ends where the next, reversed, starts.
  connect(&pulse_, &QVariantAnimation::finished, this, [this] {
    pulse_.setDirection(pulse_.direction() == QAbstractAnimation::Forward
                            ? QAbstractAnimation::Backward
                            : QAbstractAnimation::Forward);
    updatePulse();
  });
}

std::array<QColor, 3> FloodSurface::toneColours(int tone) {
  switch (tone) {
    case 1:
      return {QColor(0xFF4A2206), QColor(0xFF9A4A12), QColor(0xFFD9731F)};
    case 2:
      return {QColor(0xFF07301F), QColor(0xFF0E6A45), QColor(0xFF16A26A)};
    default:
      return {QColor(0xFF3A0B09), QColor(0xFF7A1410), QColor(0xFFB3191A)};
  }
}

void FloodSurface::setTone(int tone) {
  tone = std::clamp(tone, 0, 2);
  if (tone == tone_) {
    return;
  }
  previousTone_ = tone_;
  tone_ = tone;
  flood_.stop();
  if (animated_ && width() > 0) {
    flood_.start();
  }
  updatePulse();
  update();
  emit toneChanged();
}

void FloodSurface::setOrigin(QPointF origin) {
  if (origin == origin_) {
    return;
  }
  origin_ = origin;
  update();
  emit originChanged();
}

void FloodSurface::setAnimated(bool animated) {
  if (animated == animated_) {
    return;
  }
  animated_ = animated;
  if (!animated_) {
    flood_.stop();
  }
  updatePulse();
  update();
  emit animatedChanged();
}

void FloodSurface::updatePulse() {
  const bool wanted = animated_ && tone_ == 1;
  if (!wanted) {
    pulse_.stop();
    return;
  }
  if (pulse_.state() != QAbstractAnimation::Running) {
    pulse_.start();
  }
}

void FloodSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) {
    grounds_ = {};
  }
}

const QImage& FloodSurface::grain() {
  if (grain_.isNull()) {
    QImage source(QStringLiteral(":/zanvi/app/assets/textures/grain.png"));
    if (!source.isNull()) {
      grain_ = source.scaled(source.size() * kGrainScale, Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    }
  }
  return grain_;
}

// Gradient, the steady light and the dots of one tone, cached per size.
const QImage& FloodSurface::ground(int tone) {
  QImage& image = grounds_[static_cast<std::size_t>(tone)];
  const QSize size(std::max(1, int(std::ceil(width()))), std::max(1, int(std::ceil(height()))));
  if (image.size() == size) {
    return image;
  }
  image = QImage(size, QImage::Format_RGB32);
  QPainter painter(&image);
  const auto colours = toneColours(tone);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0.0, colours[0]);
  gradient.setColorAt(0.6, colours[1]);
  gradient.setColorAt(1.0, colours[2]);
  painter.fillRect(image.rect(), gradient);
  if (tone == 2) {
    const QPointF centre(size.width() * 0.85, size.height() * 0.85);
    QRadialGradient light(centre, std::max(size.width(), size.height()) * 0.55);
    light.setColorAt(0.0, QColor(63, 224, 168, 90));
    light.setColorAt(1.0, QColor(63, 224, 168, 0));
    painter.fillRect(image.rect(), light);
  }
  return image;
}

void FloodSurface::paintTone(QPainter* painter, int tone, qreal dotStrength) {
  painter->drawImage(QPointF(0, 0), ground(tone));
  if (tone == 1) {
    // The orange light breathes with the pulse while animated.
    const qreal pulse =
        pulse_.state() == QAbstractAnimation::Running ? pulse_.currentValue().toReal() : 0.5;
    const QPointF centre(width() * 0.85, height() * 0.85);
    QRadialGradient light(centre, std::max(width(), height()) * (0.45 + 0.15 * pulse));
    light.setColorAt(0.0, QColor(255, 138, 51, int(60 + 70 * pulse)));
    light.setColorAt(1.0, QColor(255, 138, 51, 0));
    painter->fillRect(boundingRect(), light);
  }
  if (tone == 0 && dotStrength > 0) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(244, 241, 234, int(28 * dotStrength)));
    for (int y = kDotSpacing / 2; y < height(); y += kDotSpacing) {
      for (int x = kDotSpacing / 2; x < width(); x += kDotSpacing) {
        painter->drawRect(QRectF(x - 1, y - 1, 2, 2));
      }
    }
  }
}

void FloodSurface::paint(QPainter* painter) {
  const bool floodRunning = flood_.state() == QAbstractAnimation::Running;
  if (!floodRunning) {
    paintTone(painter, tone_, 1.0);
  } else {
    const qreal t = flood_.currentValue().toReal();
    paintTone(painter, previousTone_, 1.0);
    const QPointF centre(origin_.x() * width(), origin_.y() * height());
    const qreal reach = std::hypot(std::max(centre.x(), width() - centre.x()),
                                   std::max(centre.y(), height() - centre.y()));
    QPainterPath circle;
    circle.addEllipse(centre, reach * t, reach * t);
    painter->save();
    painter->setClipPath(circle);
    // Into red the dots arrive over the last 30 % of the flood.
    paintTone(painter, tone_, std::clamp((t - 0.7) / 0.3, 0.0, 1.0));
    painter->restore();
  }
  // The grain is tiled straight from its small texture: no window-sized layer to keep.
  const QImage& texture = grain();
  if (!texture.isNull()) {
    painter->save();
    painter->setOpacity(0.3);
    painter->fillRect(boundingRect(), QBrush(texture));
    painter->restore();
  }
}

}  // namespace zanvi
