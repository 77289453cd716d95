#pragma once

#include "app/core/l10n/l.h"

namespace zanvi::testing {

// Sets the interface language for one test and puts English back afterwards, since L is
// process-wide.
class LangGuard {
 public:
  explicit LangGuard(const char* code) { L::init(QString::fromLatin1(code)); }
  ~LangGuard() { L::init(QStringLiteral("en")); }
  LangGuard(const LangGuard&) = delete;
  LangGuard& operator=(const LangGuard&) = delete;
};

}  // namespace zanvi::testing
