/*
 * Upper-cases text line by line, passing through unchanged the span that may hold a path; the line
 * count stays as it was.
 */
#include "app/core/capitals.h"

#include <QStringList>

namespace zanvi {
namespace {

bool holdsSeparator(QStringView word) {
  return word.contains(u'/') || word.contains(u'\\');
}

// For "open /srv/My Files/a now" the span is [5, 20), giving "OPEN /srv/My Files/a NOW".
QString lineInCapitals(const QString& line) {
  // The span [keepFrom, keepTo) of the words from the first to the last that hold a separator.
  qsizetype keepFrom = -1;
  qsizetype keepTo = -1;
  qsizetype at = 0;
  while (at < line.size()) {
    while (at < line.size() && line.at(at).isSpace()) {
      ++at;
    }
    const qsizetype start = at;
    while (at < line.size() && !line.at(at).isSpace()) {
      ++at;
    }
    if (at > start && holdsSeparator(QStringView(line).mid(start, at - start))) {
      if (keepFrom < 0) {
        keepFrom = start;
      }
      // Moves on with each later match, so words between two matches are kept too.
      keepTo = at;
    }
  }
  if (keepFrom < 0) {
    return line.toUpper();
  }
  return line.left(keepFrom).toUpper() + line.mid(keepFrom, keepTo - keepFrom) +
         line.mid(keepTo).toUpper();
}

}  // namespace

QString capitalsKeepingPaths(const QString& text) {
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) {
    line = lineInCapitals(line);
  }
  return lines.join(u'\n');
}

}  // namespace zanvi
