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

  qreal burst() const { return _burst; }
  void setBurst(qreal value);
  qreal steady() const { return _steady; }
  void setSteady(qreal value);
  QColor colour() const { return _colour; }
  void setColour(const QColor& colour);
  qreal originY() const { return _originY; }
  void setOriginY(qreal value);

  // Strength of the edges for flash b and steady s, 0..1.
  static qreal edgeStrength(qreal b, qreal s);

  void paint(QPainter* painter) override;

 signals:
  void changed();

 private:
  qreal _burst = 0;
  qreal _steady = 0;
  QColor _colour{0xFFF4F1EA};
  qreal _originY = 0.8;
};

}  // namespace zanvi
