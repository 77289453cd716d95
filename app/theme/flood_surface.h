#pragma once

#include <QImage>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <array>

namespace zanvi {

// The coloured ground of the home screen: the tone's diagonal gradient, a soft light (green;
// breathing orange for amber), a dot grid for red and the grain on top. A new tone floods in
// as a growing circle from `origin` (fractions of the size) over 760 ms while `animated`.
class FloodSurface : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(int tone READ tone WRITE setTone NOTIFY toneChanged)  // 0 red, 1 amber, 2 green
  Q_PROPERTY(QPointF origin READ origin WRITE setOrigin NOTIFY originChanged)
  Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
  Q_PROPERTY(bool flooding READ flooding NOTIFY floodingChanged)

 public:
  explicit FloodSurface(QQuickItem* parent = nullptr);

  int tone() const { return tone_; }
  void setTone(int tone);
  QPointF origin() const { return origin_; }
  void setOrigin(QPointF origin);
  bool animated() const { return animated_; }
  void setAnimated(bool animated);
  bool flooding() const { return flood_.state() == QAbstractAnimation::Running; }

  void paint(QPainter* painter) override;

  // The three colours of a tone, dark to bright.
  static std::array<QColor, 3> toneColours(int tone);

 signals:
  void toneChanged();
  void originChanged();
  void animatedChanged();
  void floodingChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  const QImage& ground(int tone);
  const QImage& grain();
  void paintTone(QPainter* painter, int tone, qreal dotStrength);
  void updatePulse();

  int tone_ = 0;
  int previousTone_ = 0;
  QPointF origin_{0.5, 0.8};
  bool animated_ = false;
  QVariantAnimation flood_;
  QVariantAnimation pulse_;
  std::array<QImage, 3> grounds_;
  QImage grain_;
};

}  // namespace zanvi
