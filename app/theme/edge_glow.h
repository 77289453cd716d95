#pragma once

#include <QColor>
#include <QQuickPaintedItem>

namespace zanvi {

// The flash and the steady breath on the window's edges when protection is on. `burst` runs
// 0 → 1 over the flash; `steady` is 0 when not connected. Never takes input.
class EdgeGlow : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(qreal burst READ burst WRITE setBurst NOTIFY changed)
  Q_PROPERTY(qreal steady READ steady WRITE setSteady NOTIFY changed)
  Q_PROPERTY(QColor colour READ colour WRITE setColour NOTIFY changed)
  Q_PROPERTY(qreal originY READ originY WRITE setOriginY NOTIFY changed)  // fraction of height

 public:
  explicit EdgeGlow(QQuickItem* parent = nullptr);

  qreal burst() const { return burst_; }
  void setBurst(qreal value);
  qreal steady() const { return steady_; }
  void setSteady(qreal value);
  QColor colour() const { return colour_; }
  void setColour(const QColor& colour);
  qreal originY() const { return originY_; }
  void setOriginY(qreal value);

  // Strength of the edges for flash b and steady s, 0..1.
  static qreal edgeStrength(qreal b, qreal s);

  void paint(QPainter* painter) override;

 signals:
  void changed();

 private:
  qreal burst_ = 0;
  qreal steady_ = 0;
  QColor colour_{0xFFF4F1EA};
  qreal originY_ = 0.8;
};

}  // namespace zanvi
