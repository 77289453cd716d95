/*
 * Turns SVG path text into a QPainterPath in a single pass from left to right. A cursor over the
 * text hands out command letters, numbers and arc flags; the main loop picks a drawing step by the
 * upper-cased letter and repeats it while numbers follow. Curves leave their last control point
 * behind for the smooth commands, and arcs are first converted to cubic curves. The first value
 * that cannot be read ends the work, and the path built up to there is returned.
 */
#include "app/theme/svg_path.h"

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zanvi {

namespace {

// A failed read skips separators but consumes nothing else, so the caller can go on to try another
// kind of token. The text is only viewed, not copied, and must outlive the reader.
class Reader {
 public:
  explicit Reader(QStringView data) : _data(data) {}

  bool atEnd() {
    skipSeparators();
    return _at >= _data.size();
  }
  // The next command letter, if the data continues with one.
  std::optional<QChar> command() {
    skipSeparators();
    if (_at < _data.size() && _data[_at].isLetter()) {
      return _data[_at++];
    }
    return std::nullopt;
  }
  bool nextIsNumber() {
    skipSeparators();
    if (_at >= _data.size()) {
      return false;
    }
    // Only the first character is tested, so a lone "-" passes here; number() then fails on it and
    // the path ends.
    const QChar c = _data[_at];
    return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
  }
  std::optional<qreal> number() {
    skipSeparators();
    // The scan moves `end` alone and `_at` follows once the value is accepted. Numbers need no
    // separator between them: "1.5.5" reads as 1.5 and .5, "10-5" as 10 and -5.
    qsizetype end = _at;
    auto digits = [&] {
      const qsizetype start = end;
      while (end < _data.size() && _data[end].isDigit()) {
        ++end;
      }
      return end > start;
    };
    if (end < _data.size() && (_data[end] == u'-' || _data[end] == u'+')) {
      ++end;
    }
    bool any = digits();
    if (end < _data.size() && _data[end] == u'.') {
      ++end;
      // digits() has to come first: the other way round, "1.5" would skip the call because `any`
      // is already true, and the 5 would stay unread.
      any = digits() || any;
    }
    if (!any) {
      return std::nullopt;
    }
    if (end < _data.size() && (_data[end] == u'e' || _data[end] == u'E')) {
      // The exponent counts only if a digit follows it. In "2e" the number is 2 and the letter is
      // left for command().
      qsizetype exponent = end + 1;
      if (exponent < _data.size() && (_data[exponent] == u'-' || _data[exponent] == u'+')) {
        ++exponent;
      }
      if (exponent < _data.size() && _data[exponent].isDigit()) {
        end = exponent;
        digits();
      }
    }
    bool ok = false;
    const qreal value = _data.mid(_at, end - _at).toDouble(&ok);
    // A value beyond the range of a double, such as 1e999, is refused here, so no infinite
    // coordinate gets into the path.
    if (!ok || !std::isfinite(value)) {
      return std::nullopt;
    }
    _at = end;
    return value;
  }
  // An arc's flag: a single 0 or 1, which may run into the next number ("a1 1 0 00.5.5").
  std::optional<bool> flag() {
    skipSeparators();
    if (_at < _data.size() && (_data[_at] == u'0' || _data[_at] == u'1')) {
      return _data[_at++] == u'1';
    }
    return std::nullopt;
  }

 private:
  void skipSeparators() {
    while (_at < _data.size() && (_data[_at].isSpace() || _data[_at] == u',')) {
      ++_at;
    }
  }

  QStringView _data;
  qsizetype _at = 0;
};

// Adds an elliptical arc from the path's current point to `to`, as cubic curves of at most a
// quarter turn each (the SVG arc's endpoint form turned into its centre form).
void addArc(QPainterPath& path, qreal rx, qreal ry, qreal rotationDegrees, bool large, bool sweep,
            QPointF to) {
  const QPointF from = path.currentPosition();
  // Besides drawing nothing, this early return keeps `denominator` below from being zero, as x1
  // and y1 cannot both be zero for distinct points.
  if (from == to) {
    return;
  }
  rx = std::abs(rx);
  ry = std::abs(ry);
  if (rx == 0 || ry == 0) {
    path.lineTo(to);
    return;
  }
  const qreal phi = qDegreesToRadians(rotationDegrees);
  const qreal cosPhi = std::cos(phi);
  const qreal sinPhi = std::sin(phi);
  // Half the chord, turned into the ellipse's own axes with the chord's midpoint as origin: the
  // start is then (x1, y1) and the end (-x1, -y1).
  const qreal dx = (from.x() - to.x()) / 2;
  const qreal dy = (from.y() - to.y()) / 2;
  const qreal x1 = cosPhi * dx + sinPhi * dy;
  const qreal y1 = -sinPhi * dx + cosPhi * dy;
  // Radii too small to reach are scaled up until they just do.
  const qreal reach = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // With both radii 1 and a chord from (0, 0) to (4, 0), x1 is -2 and reach is 4, so both radii
  // grow to 2 and the chord becomes the diameter.
  if (reach > 1) {
    rx *= std::sqrt(reach);
    ry *= std::sqrt(reach);
  }
  const qreal numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const qreal denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // For radii that were just scaled up the numerator is zero in theory, and rounding can push it
  // below; the clamp keeps the square root from giving NaN.
  qreal factor = std::sqrt(std::max<qreal>(0, numerator / denominator));
  // Two ellipses pass through both points, and the sign picks one. From (1, 0) to (0, 1) with
  // radius 1, differing flags give the centre (0, 0), equal flags give (1, 1).
  if (large == sweep) {
    factor = -factor;
  }
  const qreal cx1 = factor * rx * y1 / ry;
  const qreal cy1 = -factor * ry * x1 / rx;
  const QPointF centre(cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2,
                       sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2);
  auto angle = [](qreal ux, qreal uy, qreal vx, qreal vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const qreal start = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  qreal delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // atan2 returns the shorter way round, so a full turn is added or taken off when its sign
  // disagrees with `sweep`. In the example above with both flags set, -90 degrees becomes 270.
  if (!sweep && delta > 0) {
    delta -= 2 * M_PI;
  } else if (sweep && delta < 0) {
    delta += 2 * M_PI;
  }
  // The small subtraction stops a rounding error from splitting an exact quarter turn in two; 270
  // degrees gives three segments.
  const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
  const qreal step = delta / segments;
  // Handle length on the unit circle, about 0.552 for a quarter turn. It takes the sign of `step`,
  // so the handles also point the right way on a backward arc.
  const qreal handle = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](qreal t, qreal ox, qreal oy) {
    const qreal x = rx * (std::cos(t) + ox);
    const qreal y = ry * (std::sin(t) + oy);
    return QPointF(centre.x() + cosPhi * x - sinPhi * y, centre.y() + sinPhi * x + cosPhi * y);
  };
  qreal t = start;
  for (int i = 0; i < segments; ++i) {
    // The last piece ends on `to` itself, so rounding does not build up and a following relative
    // command starts from the exact point.
    const qreal next = i + 1 == segments ? start + delta : t + step;
    const QPointF c1 = point(t, -handle * std::sin(t), handle * std::cos(t));
    const QPointF c2 = point(next, handle * std::sin(next), -handle * std::cos(next));
    path.cubicTo(c1, c2, i + 1 == segments ? to : point(next, 0, 0));
    t = next;
  }
}

}  // namespace

QPainterPath svgPath(QStringView data) {
  QPainterPath path;
  Reader reader(data);
  QPointF control;        // the last curve's second control point, for S and T
  QChar previous = u' ';  // the last command run, upper case
  std::optional<QChar> command = reader.command();
  while (command) {
    const QChar upper = command->toUpper();
    const bool relative = *command != upper;
    // A command repeats while numbers follow it; a moveto's repeats are linetos.
    bool first = true;
    do {
      // Taken afresh on each repeat, so relative pairs count from the point just reached: "m1 1 2
      // 2" moves to (1, 1) and draws to (3, 3).
      const QPointF origin = relative ? path.currentPosition() : QPointF();
      auto coordinates = [&]() -> std::optional<QPointF> {
        const auto x = reader.number();
        const auto y = x ? reader.number() : std::nullopt;
        if (!y) {
          return std::nullopt;
        }
        return QPointF(*x, *y) + origin;
      };
      // Saved before `previous` is overwritten, or S and T would always see themselves as the
      // preceding command.
      const QChar reflectedFrom = previous;
      previous = upper;
      switch (upper.unicode()) {
        case u'M': {
          const auto to = coordinates();
          if (!to) {
            return path;
          }
          if (first) {
            path.moveTo(*to);
          } else {
            path.lineTo(*to);
          }
          break;
        }
        case u'L': {
          const auto to = coordinates();
          if (!to) {
            return path;
          }
          path.lineTo(*to);
          break;
        }
        case u'H': {
          const auto x = reader.number();
          if (!x) {
            return path;
          }
          path.lineTo(*x + origin.x(), path.currentPosition().y());
          break;
        }
        case u'V': {
          const auto y = reader.number();
          if (!y) {
            return path;
          }
          path.lineTo(path.currentPosition().x(), *y + origin.y());
          break;
        }
        case u'C':
        case u'S': {
          QPointF c1 = path.currentPosition();
          if (upper == u'C') {
            const auto given = coordinates();
            if (!given) {
              return path;
            }
            c1 = *given;
          } else if (reflectedFrom == u'C' || reflectedFrom == u'S') {
            // Mirrors the old control point through the current one: at (10, 10) with control (8,
            // 6) the result is (12, 14). Without a preceding cubic, c1 stays on the current point.
            c1 = 2 * path.currentPosition() - control;
          }
          const auto c2 = coordinates();
          const auto to = c2 ? coordinates() : std::nullopt;
          if (!to) {
            return path;
          }
          path.cubicTo(c1, *c2, *to);
          control = *c2;
          break;
        }
        case u'Q':
        case u'T': {
          QPointF c = path.currentPosition();
          if (upper == u'Q') {
            const auto given = coordinates();
            if (!given) {
              return path;
            }
            c = *given;
          } else if (reflectedFrom == u'Q' || reflectedFrom == u'T') {
            c = 2 * path.currentPosition() - control;
          }
          const auto to = coordinates();
          if (!to) {
            return path;
          }
          path.quadTo(c, *to);
          // T stores its mirrored point too, so a chain of T commands keeps reflecting from one to
          // the next.
          control = c;
          break;
        }
        case u'A': {
          const auto rx = reader.number();
          const auto ry = rx ? reader.number() : std::nullopt;
          const auto rotation = ry ? reader.number() : std::nullopt;
          const auto large = rotation ? reader.flag() : std::nullopt;
          const auto sweep = large ? reader.flag() : std::nullopt;
          const auto to = sweep ? coordinates() : std::nullopt;
          if (!to) {
            return path;
          }
          addArc(path, *rx, *ry, *rotation, *large, *sweep, *to);
          break;
        }
        case u'Z':
          // The current point goes back to where the subpath began.
          path.closeSubpath();
          break;
        default:
          return path;
      }
      // Z is kept out of the repeat because it reads no numbers: a digit after it would never be
      // consumed and the loop would not end.
      first = false;
    } while (upper != u'Z' && reader.nextIsNumber());
    if (reader.atEnd()) {
      break;
    }
    command = reader.command();
    if (!command) {
      break;  // neither a command nor a number: the data is broken here
    }
  }
  return path;
}

}  // namespace zanvi
