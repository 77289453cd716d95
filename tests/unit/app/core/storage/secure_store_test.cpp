#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>

#include <sys/stat.h>

#include "app/core/storage/secure_store.h"
#include "app/core/storage/secure_store_protection.h"
#include "app/core/storage/token_storage.h"
#include "os/data_protection.h"
#include "unit/app/support/account_test_support.h"

namespace zanvi::testing {
namespace {

using ::testing::HasSubstr;

#ifndef _WIN32
int modeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}
#endif

class SecureStoreTest : public ::testing::Test {
 protected:
  SecureStoreTest() { ensureApp(); }

  SecureStoreOptions options(bool keyring = false) {
    SecureStoreOptions o;
    o.folder = dir.filePath(QStringLiteral("ZanviVPN"));
    o.useKeyring = keyring;
    return o;
  }
  QByteArray fileContent() {
    QFile file(dir.filePath(QStringLiteral("ZanviVPN/secure.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The JSON the file holds: on Windows what the system unprotects, elsewhere (no keyring in
  // these tests) the file itself.
  QByteArray storedJson() {
    const QByteArray content = fileContent();
#ifdef _WIN32
    const auto plain = os::unprotectForUser({content.constData(), std::size_t(content.size())});
    return plain ? QByteArray::fromStdString(*plain) : QByteArray("<not unprotected>");
#else
    return content;
#endif
  }
  void writeFile(const QByteArray& content) {
    QDir().mkpath(dir.filePath(QStringLiteral("ZanviVPN")));
    QFile file(dir.filePath(QStringLiteral("ZanviVPN/secure.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QTemporaryDir dir;
};

#ifndef _WIN32
// Linux: the file is sealed with a key the Secret Service keeps; without one it stays plain,
// readable by its owner only.
TEST_F(SecureStoreTest, KeepsTextsInAnOwnerOnlyFileAndSaysSoOnce) {
  SecureStore store(options());
  ::testing::internal::CaptureStderr();
  run(store.write(QStringLiteral("a"), QStringLiteral("токен-1")));
  run(store.write(QStringLiteral("b"), QStringLiteral("2")));
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(run(store.read(QStringLiteral("a"))), QStringLiteral("токен-1"));
  EXPECT_EQ(run(store.read(QStringLiteral("missing"))), std::nullopt);
  EXPECT_EQ(modeOf(store.filePath()), 0600);
  EXPECT_EQ(modeOf(QFileInfo(store.filePath()).path()), 0700);
  EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1);
  EXPECT_THAT(diagnostics, HasSubstr("[ZanviVPN] secure store: no keyring answered"));
  EXPECT_THAT(diagnostics, ::testing::Not(HasSubstr("токен")));

  run(store.remove(QStringLiteral("a")));
  EXPECT_EQ(run(store.read(QStringLiteral("a"))), std::nullopt);
  EXPECT_EQ(run(store.read(QStringLiteral("b"))), QStringLiteral("2"));
}

TEST_F(SecureStoreTest, DamagedContentIsKeptAsideBeforeAFreshFileIsWritten) {
  const QByteArray key(32, 'k');
  struct Case {
    QByteArray content;
    bool keptAside;
  };
  const Case cases[] = {
      {"{not json", true},
      {"[1,2]", true},
      {QByteArray("\xff\xfe\x00garbage", 10), true},
      {"ZANVI-SEALED-1:AAAA", true},
      {seal(QByteArray(32, 'x'), R"({"a":"other key"})"), true},  // the key that sealed it is gone
      {"  \n", false},                                            // nothing to keep
  };
  for (const Case& c : cases) {
    QDir(dir.filePath(QStringLiteral("ZanviVPN"))).removeRecursively();
    writeFile(c.content);
    SecureStoreOptions o = options();
    o.keyProvider = [&key](bool) -> std::optional<QByteArray> { return key; };
    SecureStore store(o);
    EXPECT_EQ(run(store.read(QStringLiteral("a"))), std::nullopt) << c.content.toStdString();
    ::testing::internal::CaptureStderr();
    run(store.write(QStringLiteral("a"), QStringLiteral("1")));
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(unseal(key, fileContent()), QByteArray(R"({"a":"1"})"));

    const QStringList aside = QDir(o.folder).entryList({QStringLiteral("secure.json.damaged-*")});
    ASSERT_EQ(aside.size(), c.keptAside ? 1 : 0) << c.content.toStdString();
    if (c.keptAside) {
      QFile copy(QDir(o.folder).filePath(aside.front()));
      ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
      EXPECT_EQ(copy.readAll(), c.content);
      EXPECT_THAT(diagnostics, HasSubstr(aside.front().toStdString()));
    }
  }
}

// The keyring answers, then is locked for a whole run in which the app writes, then answers
// again: the sealed file is never touched while it cannot be opened, and nothing is lost.
TEST_F(SecureStoreTest, ALockedKeyringNeverCostsTheUserTheirData) {
  const QByteArray key(32, 'k');
  bool keyringUp = true;
  SecureStoreOptions o = options();
  o.keyProvider = [&](bool) -> std::optional<QByteArray> {
    return keyringUp ? std::optional(key) : std::nullopt;
  };
  {
    SecureStore store(o);
    run(store.write(QStringLiteral("dededevo_access_token"), QStringLiteral("acc")));
    run(store.write(QStringLiteral("dededevo_custom_keys"), QStringLiteral("[k1,k2]")));
  }
  const QByteArray sealed = fileContent();
  ASSERT_TRUE(isSealed(sealed));

  keyringUp = false;
  {
    SecureStore store(o);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_access_token"))), std::nullopt);
    run(store.write(QStringLiteral("dededevo_custom_keys"), QStringLiteral("[k3]")));
    run(store.remove(QStringLiteral("dededevo_access_token")));
    run(store.write(QStringLiteral("dededevo_user_email"), QStringLiteral("a@b.c")));
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fileContent(), sealed);
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
    EXPECT_THAT(diagnostics, HasSubstr("cannot be opened now"));
    // This run sees what it wrote.
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_custom_keys"))), QStringLiteral("[k3]"));
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_access_token"))), std::nullopt);

    // The keyring answers again later in the same run: the file opens, keeps what it had, and
    // takes what it lacked.
    keyringUp = true;
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_custom_keys"))), QStringLiteral("[k1,k2]"));
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_access_token"))), QStringLiteral("acc"));
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_user_email"))), QStringLiteral("a@b.c"));
  }
  SecureStore next(o);
  EXPECT_EQ(run(next.read(QStringLiteral("dededevo_access_token"))), QStringLiteral("acc"));
  EXPECT_EQ(run(next.read(QStringLiteral("dededevo_custom_keys"))), QStringLiteral("[k1,k2]"));
  EXPECT_EQ(run(next.read(QStringLiteral("dededevo_user_email"))), QStringLiteral("a@b.c"));
  EXPECT_TRUE(isSealed(fileContent()));
}

TEST_F(SecureStoreTest, ALockedFileStaysUntouchedForTheWholeRun) {
  const QByteArray sealed = seal(QByteArray(32, 'k'), R"({"dededevo_access_token":"acc"})");
  writeFile(sealed);
  SecureStore store(options());  // no keyring at all in this run
  run(store.write(QStringLiteral("a"), QStringLiteral("1")));
  EXPECT_EQ(run(store.read(QStringLiteral("a"))), QStringLiteral("1"));
  EXPECT_EQ(fileContent(), sealed);
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("ZanviVPN"))).entryList(QDir::Files),
            QStringList{QStringLiteral("secure.json")});
}

#endif

TEST_F(SecureStoreTest, PlainJsonObjectIsAcceptedAndNonTextValuesIgnored) {
  writeFile(R"({"dededevo_access_token":"abc","n":5})");
  SecureStore store(options());
  EXPECT_EQ(run(store.read(QStringLiteral("dededevo_access_token"))), QStringLiteral("abc"));
  EXPECT_EQ(run(store.read(QStringLiteral("n"))), std::nullopt);
}

TEST_F(SecureStoreTest, InterruptedWriteLeavesThePreviousFileIntact) {
  SecureStoreOptions o = options();
  bool interrupt = false;
  o.beforeReplace = [&interrupt](const QString&) {
    if (interrupt) {
      throw std::runtime_error("power cut");
    }
  };
  SecureStore store(o);
  run(store.write(QStringLiteral("session"), QStringLiteral("kept")));
  const QByteArray before = fileContent();

  interrupt = true;
  EXPECT_THROW(run(store.write(QStringLiteral("session"), QStringLiteral("lost"))),
               std::runtime_error);
  EXPECT_EQ(fileContent(), before);
  EXPECT_EQ(QDir(o.folder).entryList(QDir::Files), QStringList{QStringLiteral("secure.json")});
  EXPECT_EQ(run(store.read(QStringLiteral("session"))), QStringLiteral("kept"));
}

#ifndef _WIN32
TEST_F(SecureStoreTest, SealingNeedsTheSameKeyAndDetectsTampering) {
  const QByteArray key(32, 'k');
  const QByteArray sealed = seal(key, R"({"a":"1"})");
  EXPECT_TRUE(isSealed(sealed));
  EXPECT_FALSE(sealed.contains(R"("a")"));
  EXPECT_EQ(unseal(key, sealed), QByteArray(R"({"a":"1"})"));
  EXPECT_EQ(unseal(QByteArray(32, 'x'), sealed), std::nullopt);
  QByteArray tampered = sealed;
  const qsizetype middle = tampered.size() / 2;
  tampered[middle] = tampered[middle] == 'A' ? 'B' : 'A';
  EXPECT_EQ(unseal(key, tampered), std::nullopt);
  EXPECT_NE(seal(key, "same"), seal(key, "same"));  // fresh nonce every time
}

TEST_F(SecureStoreTest, WithAKeyringTheFileIsSealed) {
  std::optional<QByteArray> kept;
  SecureStoreOptions o = options();
  o.keyProvider = [&kept](bool create) -> std::optional<QByteArray> {
    if (!kept && create) {
      kept = QByteArray(32, 'z');
    }
    return kept;
  };
  {
    SecureStore store(o);
    ::testing::internal::CaptureStderr();
    run(store.write(QStringLiteral("dededevo_access_token"), QStringLiteral("secret-token")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(isSealed(fileContent()));
    EXPECT_FALSE(fileContent().contains("secret-token"));
    EXPECT_EQ(run(store.read(QStringLiteral("dededevo_access_token"))),
              QStringLiteral("secret-token"));
  }
  kept = QByteArray(32, 'y');  // the keyring lost the key: the sealed content is unreadable
  SecureStore other(o);
  EXPECT_EQ(run(other.read(QStringLiteral("dededevo_access_token"))), std::nullopt);
}

TEST_F(SecureStoreTest, PlainFileIsSealedByTheNextWrite) {
  writeFile(R"({"a":"1"})");
  SecureStoreOptions o = options();
  o.keyProvider = [](bool) -> std::optional<QByteArray> { return QByteArray(32, 'k'); };
  SecureStore store(o);
  EXPECT_EQ(run(store.read(QStringLiteral("a"))), QStringLiteral("1"));
  run(store.write(QStringLiteral("b"), QStringLiteral("2")));
  EXPECT_TRUE(isSealed(fileContent()));
  EXPECT_EQ(run(store.read(QStringLiteral("a"))), QStringLiteral("1"));
}

TEST_F(SecureStoreTest, MissingSecretServiceFallsBackQuickly) {
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zanvi-test-bus");
  SecureStoreOptions o = options(true);
  o.keyringTimeout = std::chrono::milliseconds(500);
  SecureStore store(o);
  ::testing::internal::CaptureStderr();
  run(store.write(QStringLiteral("a"), QStringLiteral("1")), std::chrono::seconds(5));
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);

  EXPECT_THAT(diagnostics, HasSubstr("no keyring answered"));
  EXPECT_EQ(fileContent(), QByteArray(R"({"a":"1"})"));
  EXPECT_EQ(modeOf(store.filePath()), 0600);
}

#else
// Windows: the file is protected for the user by the system (DPAPI), whatever else runs.
TEST_F(SecureStoreTest, TheFileIsProtectedForTheUserAndOutlivesARestart) {
  {
    SecureStore store(options());
    run(store.write(QStringLiteral("dededevo_access_token"), QStringLiteral("secret-token")));
  }
  const QByteArray stored = fileContent();
  EXPECT_NE(stored.left(1), QByteArray("{"));
  EXPECT_EQ(storedJson(), QByteArray(R"({"dededevo_access_token":"secret-token"})"));
  SecureStore restarted(options());
  EXPECT_EQ(run(restarted.read(QStringLiteral("dededevo_access_token"))),
            QStringLiteral("secret-token"));
}

TEST_F(SecureStoreTest, ContentTheSystemCannotOpenIsKeptAsideNeverDropped) {
  for (const QByteArray& content : {QByteArray("{not json"), QByteArray("\x01\x00garbage", 9)}) {
    QDir(dir.filePath(QStringLiteral("ZanviVPN"))).removeRecursively();
    writeFile(content);
    SecureStore store(options());
    EXPECT_EQ(run(store.read(QStringLiteral("a"))), std::nullopt);
    run(store.write(QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(storedJson(), QByteArray(R"({"a":"1"})"));
    const QStringList aside =
        QDir(options().folder).entryList({QStringLiteral("secure.json.damaged-*")});
    ASSERT_EQ(aside.size(), 1) << content.toStdString();
    QFile copy(QDir(options().folder).filePath(aside.front()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), content);
  }
}
#endif

TEST_F(SecureStoreTest, TokenStorageWritesTheEmailOnlyWhenKnownAndClearsAllThree) {
  SecureStore store(options());
  TokenStorage tokens(store);
  run(tokens.saveTokens(QStringLiteral("acc"), std::nullopt, QStringLiteral("ref")));
  EXPECT_EQ(run(tokens.readAccessToken()), QStringLiteral("acc"));
  EXPECT_EQ(run(tokens.readRefreshToken()), QStringLiteral("ref"));
  EXPECT_EQ(run(tokens.readEmail()), std::nullopt);
  run(tokens.saveTokens(QStringLiteral("acc2"), QStringLiteral("a@b.c"), QStringLiteral("ref2")));
  EXPECT_EQ(run(tokens.readEmail()), QStringLiteral("a@b.c"));
  run(tokens.clear());
  EXPECT_EQ(storedJson(), QByteArray("{}"));
}

}  // namespace
}  // namespace zanvi::testing
