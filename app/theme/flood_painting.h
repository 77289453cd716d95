#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <array>

class QPainter;

namespace zanvi {

// One frame of the flood surface, taken from the item when the scene graph syncs, so that
// drawing never reads the item itself.
struct FloodScene {
  QSizeF size;
  int tone = 0;  // 0 red, 1 amber, 2 green
  int previousTone = 0;
  bool flooding = false;
  qreal progress = 1;        // of the flood, eased, 0..1
  QPointF origin{0.5, 0.8};  // where the flood starts, as fractions of the size
  qreal pulse = 0.5;         // the amber light's breath, 0..1
  QImage grain;              // null until loaded

  bool operator==(const FloodScene& other) const;
};

// The three colours of a tone, dark to bright.
std::array<QColor, 3> floodToneColours(int tone);

// Paints the whole surface: the old tone, the new one inside the flood's circle, the grain.
// The amber light is left out unless `amberLight` (a texture-drawn surface shows it apart).
void paintFloodScene(QPainter& painter, const FloodScene& scene, bool amberLight);

// The amber light apart from the ground: its circle and its strength (0 when not shown; it
// fades in with a flood into amber and out with one away from it).
QRectF amberLightCircle(const FloodScene& scene);
qreal amberLightStrength(const FloodScene& scene);

// The amber light at full strength on a `side` × `side` square, clear at the edge.
QImage amberLightImage(int side);

}  // namespace zanvi
