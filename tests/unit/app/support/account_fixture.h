#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "app/core/l10n/l.h"
#include "app/core/storage/secure_store.h"
#include "app/core/storage/token_storage.h"
#include "app/features/auth/auth_state.h"
#include "unit/app/support/account_test_support.h"

namespace zanvi::testing {

// A mock backend, a store in a temporary folder (no keyring) and a session over both.
class AccountFixture : public ::testing::Test {
 protected:
  AccountFixture() {
    ensureApp();
    L::init(QStringLiteral("en"));
  }

  void SetUp() override {
    settings = settingsFor(backend);
    timeouts.auth = std::chrono::milliseconds(500);  // short, so time-outs are quick to show
    SecureStoreOptions options;
    options.folder = folder.path();
    options.useKeyring = false;
    store = std::make_unique<SecureStore>(options);
    tokens = std::make_unique<TokenStorage>(*store);
    auth = std::make_unique<AuthState>(*tokens, settings, timeouts);
  }

  // Signed in with a fresh token pair for a known user.
  void signIn(const std::string& email = "ann@example.com") {
    backend.addUser(email, "secret-1");
    const auto [access, refresh] = backend.issueTokens(email);
    run(auth->applySession(QString::fromStdString(access), QString::fromStdString(email),
                           QString::fromStdString(refresh)));
    settle();  // the account-info request it starts
    backend.clearRequests();
  }

  std::optional<QString> stored(const char* key) {
    return run(store->read(QString::fromLatin1(key)));
  }

  MockBackend backend;
  QTemporaryDir folder;
  BuildSettings settings;
  BackendTimeouts timeouts;
  std::unique_ptr<SecureStore> store;
  std::unique_ptr<TokenStorage> tokens;
  std::unique_ptr<AuthState> auth;
};

}  // namespace zanvi::testing
