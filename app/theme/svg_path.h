#pragma once

#include <QPainterPath>
#include <QStringView>

namespace zanvi {

// Builds a painter path from SVG path data ("M12 3 L21 11 A9 9 0 1 0 12.01 3 Z"): every
// command, absolute and relative. Data that stops making sense ends the path there, as a
// browser draws a path up to its first error.
QPainterPath svgPath(QStringView data);

}  // namespace zanvi
