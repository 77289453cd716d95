#pragma once

#include <QColor>
#include <QQuickPaintedItem>

#include <span>

namespace zanvi {

// The product's pixel mark: a shield with a Z, drawn on a 20 × 26 cell grid from runs of
// cells, each 0.4 units larger so neighbouring runs leave no seams.
class PixelLogo : public QQuickPaintedItem {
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
  // Paints the mark `height` high with its top-left corner at the origin.
  static void paintMark(QPainter* painter, qreal height);

  void paint(QPainter* painter) override;
};

}  // namespace zanvi
