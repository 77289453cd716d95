#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QVariantAnimation>

#include "app/core/ui/connection_look.h"

namespace zanvi {

struct FloodScene;

// The coloured ground of the home screen: the tone's diagonal gradient, a soft light (green;
// breathing orange for amber), a dot grid for red and the grain on top. A new tone floods in
// as a growing circle from `origin` (fractions of the size) over 760 ms while `animated`.
//
// A scene-graph item rather than a painted one: a painted item keeps a surface-sized pixmap,
// copies it on every paint and needs a cached ground besides. With the software renderer the
// surface paints straight into the window's buffer; with a graphics API it is one texture at
// rest and the amber light a small scaled one (flood_nodes.h).
class FloodSurface : public QQuickItem {
  Q_OBJECT
  Q_PROPERTY(zanvi::look_enums::Tone tone READ tone WRITE setTone NOTIFY toneChanged)
  Q_PROPERTY(QPointF origin READ origin WRITE setOrigin NOTIFY originChanged)
  Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
  Q_PROPERTY(bool flooding READ flooding NOTIFY floodingChanged)

 public:
  explicit FloodSurface(QQuickItem* parent = nullptr);

  Tone tone() const { return _tone; }
  void setTone(Tone tone);
  QPointF origin() const { return _origin; }
  void setOrigin(QPointF origin);
  bool animated() const { return _animated; }
  void setAnimated(bool animated);
  bool flooding() const { return _flood.state() == QAbstractAnimation::Running; }

 signals:
  void toneChanged();
  void originChanged();
  void animatedChanged();
  void floodingChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  FloodScene scene() const;
  void updatePulse();

  Tone _tone = Tone::Red;
  Tone _previousTone = Tone::Red;
  QPointF _origin{0.5, 0.8};
  bool _animated = false;
  QVariantAnimation _flood;
  QVariantAnimation _pulse;
};

}  // namespace zanvi
