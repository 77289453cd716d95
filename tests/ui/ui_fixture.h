#pragma once

#include <gtest/gtest.h>

#include "ui_session.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace zanvi::uitest {

// A UI session per test; a failed boot or a missing item fails the test.
class UiFixture : public ::testing::Test, public UiSession {
 protected:
  void boot(const QString& language = {}) { ASSERT_TRUE(UiSession::boot(language)); }
  void click(const QString& name) { ASSERT_TRUE(UiSession::click(name)) << name.toStdString(); }
};

}  // namespace zanvi::uitest
