/*
 * Joins prefix, text and newline as UTF-8, then writes them to stderr and flushes.
 */
#include "app/core/diagnostics.h"

#include <cstdio>

namespace zanvi {

void diagnostic(const QString& text) {
  const QByteArray line = QStringLiteral("[ZanviVPN] ").toUtf8() + text.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
}

}  // namespace zanvi
