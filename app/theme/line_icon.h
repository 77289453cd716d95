#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>

namespace zanvi {

// A line icon of the theme, named from its table (see line_icon.cpp), drawn on a 24-unit grid
// scaled to `size` and centred in the item; `filled` also fills its outlines. Painted by the
// item itself: the window's first frame loads no vector-shape module and builds no shape
// objects for the navigation's icons.
class LineIcon : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(bool filled READ filled WRITE setFilled NOTIFY filledChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(qreal size READ iconSize WRITE setIconSize NOTIFY sizeChanged)

 public:
  static constexpr qreal kGrid = 24;
  static constexpr qreal kStroke = 1.8;

  explicit LineIcon(QQuickItem* parent = nullptr);

  QString name() const { return _name; }
  void setName(const QString& name);
  bool filled() const { return _filled; }
  void setFilled(bool filled);
  QColor color() const { return _color; }
  void setColor(const QColor& color);
  // The grid's side on screen (QML's `size`).
  qreal iconSize() const { return _size; }
  void setIconSize(qreal size);

  // The outline of a named icon on the grid; empty for a name the table does not hold.
  static QPainterPath outline(const QString& name);

  void paint(QPainter* painter) override;

 signals:
  void nameChanged();
  void filledChanged();
  void colorChanged();
  void sizeChanged();

 private:
  QString _name;
  QPainterPath _outline;
  bool _filled = false;
  QColor _color;
  qreal _size = 22;
};

}  // namespace zanvi
