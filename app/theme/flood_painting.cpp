/*
 * Draws the flood surface: a toned gradient ground with its light or dots, an optional circle of
 * the new tone spreading over the previous one, and grain on top. paintFloodScene() does this for
 * both scene-graph nodes. The software node has the amber light painted in, while the texture node
 * leaves it out and builds it from amberLightImage(), amberLightCircle() and amberLightStrength(),
 * so the geometry and alpha formulas are shared to keep the two looking alike.
 */
#include "app/theme/flood_painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace zanvi {

namespace {

constexpr qreal kGrainStrength = 0.3;
constexpr int kDotSpacing = 24;
const QColor kAmberLight(255, 138, 51);
const QColor kGreenLight(63, 224, 168);

QColor withAlpha(QColor colour, int alpha) {
  colour.setAlpha(alpha);
  return colour;
}

// Alpha of the amber light's centre for a pulse value.
int amberAlpha(qreal pulse) {
  return int(60 + 70 * pulse);
}

// Layers go from back to front: the opaque gradient covers what was there, then tone 2 gets its
// green light, tone 1 its amber light if asked for, and tone 0 its dots.
void paintTone(QPainter& painter, const FloodScene& scene, int tone, qreal dotStrength,
               bool amberLight) {
  const QSizeF size = scene.size;
  const QRectF area(QPointF(0, 0), size);
  const auto colours = floodToneColours(tone);
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0.0, colours[0]);
  gradient.setColorAt(0.6, colours[1]);
  gradient.setColorAt(1.0, colours[2]);
  painter.fillRect(area, gradient);
  const QPointF corner(size.width() * 0.85, size.height() * 0.85);
  if (tone == 2) {
    QRadialGradient light(corner, std::max(size.width(), size.height()) * 0.55);
    light.setColorAt(0.0, withAlpha(kGreenLight, 90));
    light.setColorAt(1.0, withAlpha(kGreenLight, 0));
    painter.fillRect(area, light);
  }
  if (tone == 1 && amberLight) {
    const QRectF circle = amberLightCircle(scene);
    QRadialGradient light(circle.center(), circle.width() / 2);
    light.setColorAt(0.0, withAlpha(kAmberLight, amberAlpha(scene.pulse)));
    light.setColorAt(1.0, withAlpha(kAmberLight, 0));
    painter.fillRect(area, light);
  }
  if (tone == 0 && dotStrength > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(244, 241, 234, int(28 * dotStrength)));
    // Dots start half a step in, at 12, 36, 60 and so on, each a 2 by 2 square around that point.
    for (int y = kDotSpacing / 2; y < size.height(); y += kDotSpacing) {
      for (int x = kDotSpacing / 2; x < size.width(); x += kDotSpacing) {
        painter.drawRect(QRectF(x - 1, y - 1, 2, 2));
      }
    }
  }
}

}  // namespace

// Grain is compared by cache key, not by pixels: copies sharing the same data match, while an
// identical but separately made texture counts as a change and costs a repaint.
bool FloodScene::operator==(const FloodScene& other) const {
  return size == other.size && tone == other.tone && previousTone == other.previousTone &&
         flooding == other.flooding && progress == other.progress && origin == other.origin &&
         pulse == other.pulse && grain.cacheKey() == other.grain.cacheKey();
}

std::array<QColor, 3> floodToneColours(int tone) {
  switch (tone) {
    case 1:
      return {QColor(0xFF4A2206), QColor(0xFF9A4A12), QColor(0xFFD9731F)};
    case 2:
      return {QColor(0xFF07301F), QColor(0xFF0E6A45), QColor(0xFF16A26A)};
    default:
      return {QColor(0xFF3A0B09), QColor(0xFF7A1410), QColor(0xFFB3191A)};
  }
}

void paintFloodScene(QPainter& painter, const FloodScene& scene, bool amberLight) {
  if (!scene.flooding) {
    paintTone(painter, scene, scene.tone, 1.0, amberLight);
  } else {
    paintTone(painter, scene, scene.previousTone, 1.0, amberLight);
    const qreal width = scene.size.width();
    const qreal height = scene.size.height();
    const QPointF centre(scene.origin.x() * width, scene.origin.y() * height);
    // Distance to the farthest corner, so the circle covers the whole surface at progress 1. On a
    // 600 by 500 surface with origin (0.5, 0.8) the centre is (300, 400) and the reach is 500.
    const qreal reach = std::hypot(std::max(centre.x(), width - centre.x()),
                                   std::max(centre.y(), height - centre.y()));
    QPainterPath circle;
    circle.addEllipse(centre, reach * scene.progress, reach * scene.progress);
    painter.save();
    // Intersecting preserves a clip the caller has set, such as the redraw region in
    // FloodPainterNode::render; replacing it would let the new tone spill outside.
    painter.setClipPath(circle, Qt::IntersectClip);
    // Into red the dots arrive over the last 30 % of the flood.
    paintTone(painter, scene, scene.tone, std::clamp((scene.progress - 0.7) / 0.3, 0.0, 1.0),
              amberLight);
    painter.restore();
  }
  // Tiled straight from the small texture: no surface-sized layer to keep.
  if (!scene.grain.isNull()) {
    painter.save();
    // Multiplied rather than set, so the opacity the software node inherits still applies to the
    // grain.
    painter.setOpacity(painter.opacity() * kGrainStrength);
    painter.fillRect(QRectF(QPointF(0, 0), scene.size), QBrush(scene.grain));
    painter.restore();
  }
}

QRectF amberLightCircle(const FloodScene& scene) {
  const QSizeF size = scene.size;
  const qreal radius = std::max(size.width(), size.height()) * (0.45 + 0.15 * scene.pulse);
  const QPointF centre(size.width() * 0.85, size.height() * 0.85);
  return {centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius};
}

// Opacity for the separately drawn light, faded in or out with the flood. At pulse 1 the alpha is
// 130, so the full strength is about 0.51, and halfway through a flood from tone 0 to tone 1 it is
// about 0.25.
qreal amberLightStrength(const FloodScene& scene) {
  const qreal full = amberAlpha(scene.pulse) / 255.0;
  if (!scene.flooding) {
    return scene.tone == 1 ? full : 0.0;
  }
  if (scene.tone == 1) {
    return full * scene.progress;
  }
  return scene.previousTone == 1 ? full * (1 - scene.progress) : 0.0;
}

// The centre is fully opaque because the caller applies amberLightStrength() as node opacity;
// putting the pulse's alpha in here as well would dim the light twice.
QImage amberLightImage(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, and the gradient is blended over them, so they must be
  // cleared first.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  const qreal half = side / 2.0;
  QRadialGradient light(QPointF(half, half), half);
  light.setColorAt(0.0, kAmberLight);
  light.setColorAt(1.0, withAlpha(kAmberLight, 0));
  painter.fillRect(image.rect(), light);
  return image;
}

}  // namespace zanvi
