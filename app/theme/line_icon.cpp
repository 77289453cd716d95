/*
 * Turns an icon's name into a painter path and strokes it centred in the item. setName() finds the
 * name in the table and parses its path data, so paint() only has to scale and draw the stored
 * outline. A setter given the value it already holds does nothing; otherwise it stores the value,
 * emits its signal and schedules a repaint.
 */
#include "app/theme/line_icon.h"

#include <QPainter>

#include <utility>

#include "app/theme/svg_path.h"

namespace zanvi {

namespace {

// The outlines as SVG path data on the 24-unit grid: one table for every icon in the window.
constexpr std::pair<std::u16string_view, std::u16string_view> kOutlines[] = {
    {u"home", u"M12 3 L21 11 L19 11 L19 21 L14 21 L14 15 L10 15 L10 21 L5 21 L5 11 L3 11 Z"},
    {u"globe",
     u"M12 3 A9 9 0 1 0 12.01 3 Z M3 12 L21 12 M12 3 C7.5 7 7.5 17 12 21 C16.5 17 16.5 7 12 3 Z"},
    {u"tag", u"M3 3 L11 3 L21 13 L13 21 L3 11 Z M7.5 6 A1.5 1.5 0 1 0 7.51 6 Z"},
    {u"sliders", u"M4 6 L20 6 M4 12 L20 12 M4 18 L20 18 M8 4 L8 8 M15 10 L15 14 M10 16 L10 20"},
    {u"key", u"M8 4 A5 5 0 1 0 8.01 4 Z M13 9 L21 9 L21 12 M18 9 L18 12"},
    {u"power", u"M12 3 L12 12 M7 6.5 A8 8 0 1 0 17 6.5"},
    {u"refresh", u"M20 12 A8 8 0 1 1 17.6 6.3 M20 4 L20 9 L15 9"},
    {u"expand", u"M7 10 L12 15 L17 10"},
    {u"person", u"M12 4 A4 4 0 1 0 12.01 4 Z M4 21 C4 14.5 20 14.5 20 21 Z"},
    {u"personAdd",
     u"M10 4 A4 4 0 1 0 10.01 4 Z M2 21 C2 14.5 18 14.5 18 21 Z M20 6 L20 12 M17 9 L23 9"},
    {u"chevron", u"M9 6 L15 12 L9 18"},
    {u"northEast", u"M7 17 L17 7 M9 7 L17 7 L17 15"},
    {u"back", u"M15 6 L9 12 L15 18"},
    {u"check", u"M5 12.5 L10 17.5 L19 7"},
    {u"copy", u"M8 8 L20 8 L20 20 L8 20 Z M16 8 L16 4 L4 4 L4 16 L8 16"},
    {u"edit", u"M4 20 L4 16 L15 5 L19 9 L8 20 Z M13 7 L17 11"},
    {u"delete",
     u"M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16"},
    {u"info", u"M12 3 A9 9 0 1 0 12.01 3 Z M12 11 L12 17 M12 7.5 L12 8"},
    {u"noNetwork",
     u"M2 8.5 C7.5 3.5 16.5 3.5 22 8.5 M5.5 12 C9 9 15 9 18.5 12 M9 15.5 C10.7 14 13.3 14 15 15.5 "
     u"M12 19 L12 19.2 M3 3 L21 21"},
    {u"search", u"M10.5 4 A6.5 6.5 0 1 0 10.51 4 Z M15.5 15.5 L20 20"},
    {u"trash",
     u"M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16"},
    {u"send", u"M3 11 L21 3 L13 21 L11 13 Z M11 13 L21 3"},
    {u"gift",
     u"M4 10 L20 10 L20 21 L4 21 Z M3 7 L21 7 L21 10 L3 10 Z M12 7 L12 21 M12 7 C9 2 5 4 8 7 M12 7 "
     u"C15 2 19 4 16 7"},
    {u"logout", u"M14 4 L5 4 L5 20 L14 20 M10 12 L21 12 M17 8 L21 12 L17 16"},
    {u"sparkle", u"M12 3 L14 10 L21 12 L14 14 L12 21 L10 14 L3 12 L10 10 Z"},
    {u"glow",
     u"M12 8 A4 4 0 1 0 12.01 8 Z M12 2 L12 4 M12 20 L12 22 M2 12 L4 12 M20 12 L22 12 M5 5 L6.5 "
     u"6.5 M17.5 17.5 L19 19 M5 19 L6.5 17.5 M17.5 6.5 L19 5"},
    {u"sound",
     u"M4 9 L8 9 L13 5 L13 19 L8 15 L4 15 Z M16 9 C17.5 10.5 17.5 13.5 16 15 M19 6 C22 9 22 15 19 "
     u"18"},
    {u"help",
     u"M12 3 A9 9 0 1 0 12.01 3 Z M9.5 9.5 C9.5 6.5 14.5 6.5 14.5 9.5 C14.5 11.5 12 11.5 12 14 M12 "
     u"17 L12 17.2"},
    {u"lock", u"M6 11 L18 11 L18 21 L6 21 Z M8.5 11 L8.5 7.5 C8.5 3 15.5 3 15.5 7.5 L15.5 11"},
    {u"doc", u"M6 3 L14 3 L19 8 L19 21 L6 21 Z M14 3 L14 8 L19 8 M9 13 L16 13 M9 17 L16 17"},
};

}  // namespace

// Unset, an icon takes the theme's cream.
LineIcon::LineIcon(QQuickItem* parent) : QQuickPaintedItem(parent), _color(0xFFF4F1EA) {
  setAntialiasing(true);
  // `_size` already holds its default of 22 here, so an item with no width or height of its own
  // takes the icon's size.
  setImplicitSize(_size, _size);
}

QPainterPath LineIcon::outline(const QString& name) {
  for (const auto& [key, data] : kOutlines) {
    // Names match exactly, case included. The views wrap the table's text without copying it.
    if (QStringView(key) == name) {
      return svgPath(QStringView(data));
    }
  }
  return {};
}

void LineIcon::setName(const QString& name) {
  if (name == _name) {
    return;
  }
  _name = name;
  // Parsed here rather than in paint(), so a change of colour or size costs no parsing. An unknown
  // name replaces the old outline with an empty one, which leaves the item blank.
  _outline = outline(name);
  emit nameChanged();
  update();
}

void LineIcon::setFilled(bool filled) {
  if (filled == _filled) {
    return;
  }
  _filled = filled;
  emit filledChanged();
  update();
}

void LineIcon::setColor(const QColor& color) {
  if (color == _color) {
    return;
  }
  _color = color;
  emit colorChanged();
  update();
}

void LineIcon::setIconSize(qreal size) {
  if (size == _size) {
    return;
  }
  _size = size;
  // Keeps the implicit size in step, so a layout that relies on it makes room for the new size.
  setImplicitSize(size, size);
  emit sizeChanged();
  update();
}

void LineIcon::paint(QPainter* painter) {
  if (_outline.isEmpty() || _size <= 0) {
    return;
  }
  painter->setRenderHint(QPainter::Antialiasing);
  // Moved before scaling, so the offset is in item units: a 22-unit icon in an item 40 wide gets 9
  // on each side. After scale() the offset would be scaled too.
  painter->translate((width() - _size) / 2, (height() - _size) / 2);
  painter->scale(_size / kGrid, _size / kGrid);
  // The width is in grid units and scales with the icon: at size 48 the scale is 2 and the line is
  // 3.6 wide. Round caps turn the table's very short strokes, such as the 0.5-unit one in `info`,
  // into dots.
  QPen pen(_color, kStroke);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->setPen(pen);
  // A fill closes open outlines implicitly: `check`, three points with no Z, would fill as a
  // triangle.
  painter->setBrush(_filled ? QBrush(_color) : QBrush(Qt::NoBrush));
  painter->drawPath(_outline);
}

}  // namespace zanvi
