/*
 * Describes a mark as a table of coloured runs on a cell grid and draws it in two ways:
 * paintMark() fills the runs with a painter, while updatePaintNode() keeps a rectangle node for
 * each run. Table order is stacking order in both, so the Z and the keel must come after the body
 * they lie on.
 */
#include "app/theme/pixel_logo.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRectangleNode>

#include <array>

namespace zanvi {

namespace {

// The values index kColours, so the two must keep the same order.
enum Colour { kInk, kWhite, kGrey, kRed };

const std::array<QColor, 4> kColours = {QColor(0xFF0A0A0A), QColor(Qt::white), QColor(0xFF8A8A8A),
                                        QColor(0xFFFF4433)};

// Rim, body, the Z and the red keel, top to bottom.
constexpr PixelLogo::Run kRuns[] = {
    // grey rim
    {2, 0, 16, 1, kGrey},
    {1, 1, 1, 17, kGrey},
    {18, 1, 1, 17, kGrey},
    {2, 18, 1, 1, kGrey},
    {17, 18, 1, 1, kGrey},
    {3, 19, 1, 1, kGrey},
    {16, 19, 1, 1, kGrey},
    {4, 20, 2, 1, kGrey},
    {14, 20, 2, 1, kGrey},
    {6, 21, 2, 1, kGrey},
    {12, 21, 2, 1, kGrey},
    {8, 22, 4, 1, kGrey},
    // ink body
    {2, 1, 16, 17, kInk},
    {3, 18, 14, 1, kInk},
    {4, 19, 12, 1, kInk},
    {6, 20, 8, 1, kInk},
    {8, 21, 4, 1, kInk},
    // the Z
    {5, 4, 10, 2, kWhite},
    {12, 6, 3, 1, kWhite},
    {11, 7, 3, 1, kWhite},
    {10, 8, 3, 1, kWhite},
    {9, 9, 3, 1, kWhite},
    {8, 10, 3, 1, kWhite},
    {7, 11, 3, 1, kWhite},
    {6, 12, 3, 1, kWhite},
    {5, 13, 3, 1, kWhite},
    {5, 14, 10, 2, kWhite},
    // the red keel and its base line
    {9, 17, 2, 3, kRed},
    {6, 24, 8, 1, kGrey},
    {9, 24, 2, 1, kRed},
};

}  // namespace

PixelLogo::PixelLogo(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
}

std::span<const PixelLogo::Run> PixelLogo::runs() {
  return kRuns;
}

std::span<const QColor> PixelLogo::colours() {
  return kColours;
}

QRectF PixelLogo::cellRect(const Run& run, qreal cell) {
  // The extra 0.2 on each side makes neighbouring runs overlap and hides seams. With a cell of 4,
  // the first run starts at 7.8, -0.2 and measures 64.4 by 4.4.
  return {run.column * cell - 0.2, run.row * cell - 0.2, run.width * cell + 0.4,
          run.height * cell + 0.4};
}

void PixelLogo::paintMark(QPainter* painter, qreal height) {
  const qreal cell = height / kRows;
  for (const Run& run : kRuns) {
    painter->fillRect(cellRect(run, cell), kColours[static_cast<std::size_t>(run.colour)]);
  }
}

// One rectangle node per run, centred across the width: no pixmap to keep or copy.
QSGNode* PixelLogo::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*) {
  if (width() <= 0 || height() <= 0) {
    delete oldNode;
    return nullptr;
  }
  QSGNode* root = oldNode;
  if (root == nullptr) {
    root = new QSGNode;
    // Nodes and colours are set up once; later calls only move the rectangles.
    for (const Run& run : kRuns) {
      QSGRectangleNode* node = window()->createRectangleNode();
      node->setColor(kColours[static_cast<std::size_t>(run.colour)]);
      root->appendChildNode(node);
    }
  }
  const qreal cell = height() / kRows;
  // The cell follows the height alone, so in a narrow item the offset turns negative and the mark
  // overhangs both sides equally.
  const QPointF offset((width() - cell * kColumns) / 2, 0);
  QSGNode* child = root->firstChild();
  for (const Run& run : kRuns) {
    // Child and run are paired by position, so the root must hold just the nodes made above, in
    // table order.
    static_cast<QSGRectangleNode*>(child)->setRect(cellRect(run, cell).translated(offset));
    child = child->nextSibling();
  }
  return root;
}

}  // namespace zanvi
