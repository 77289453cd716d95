#pragma once

#include <QColor>
#include <QQuickItem>
#include <QRectF>

class QPainter;

#include <span>

namespace zanvi {

// The product's pixel mark: a shield with a Z, drawn on a 20 × 26 cell grid from runs of
// cells, each 0.4 units larger so neighbouring runs leave no seams.
class PixelLogo : public QQuickItem {
  Q_OBJECT

 public:
  struct Run {
    int column;
    int row;
    int width;
    int height;
    int colour;  // index into colours()
  };
  static constexpr int kColumns = 20;
  static constexpr int kRows = 26;

  explicit PixelLogo(QQuickItem* parent = nullptr);

  static std::span<const Run> runs();
  static std::span<const QColor> colours();
  // A run's rectangle for cells `cell` units wide, at the mark's top-left corner.
  static QRectF cellRect(const Run& run, qreal cell);
  // Paints the mark `height` high with its top-left corner at the origin.
  static void paintMark(QPainter* painter, qreal height);

 protected:
  QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
};

}  // namespace zanvi
