// What the core's own lines say went wrong, read from lines the real core wrote (kept under
// tests/fixtures/core-log), and what the user then reads in the console and the failure text.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "app/core/vpn/core_log_faults.h"
#include "app/core/vpn/fault_texts.h"
#include "service_fixture.h"

namespace zanvi::testing {
namespace {

QStringList fixtureLines(const char* file) {
  QFile in(QStringLiteral(ZANVI_SOURCE_DIR "/tests/fixtures/core-log/") + QString::fromUtf8(file));
  EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
  return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct LineCase {
  const char* file;
  int line;  // 0-based
  ConnectionFault fault;
  const char* subject;
  const char* otherName;
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.file << ":" << c.line;
}

class CoreLogLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(CoreLogLine, NamesItsFault) {
  const QStringList lines = fixtureLines(GetParam().file);
  ASSERT_GT(lines.size(), GetParam().line);
  const std::optional<CoreLogFault> fault = readCoreLogFault(lines[GetParam().line]);
  if (GetParam().fault == ConnectionFault::unknown) {
    EXPECT_EQ(fault.has_value(), false) << int(fault->fault);
    return;
  }
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->fault, GetParam().fault);
  EXPECT_EQ(fault->subject, QString::fromUtf8(GetParam().subject));
  EXPECT_EQ(fault->otherName, QString::fromUtf8(GetParam().otherName));
}

using F = ConnectionFault;
INSTANTIATE_TEST_SUITE_P(
    RealLines, CoreLogLine,
    ::testing::Values(
        LineCase{"dial-failures.log", 0, F::keyServerDown, "192.0.2.2:10999", ""},
        LineCase{"dial-failures.log", 1, F::keyServerDown, "192.0.2.3:443", ""},
        LineCase{"dial-failures.log", 2, F::keyServerDown, "192.0.2.9:443", ""},
        LineCase{"reset-dial.log", 1, F::reset, "192.0.2.2:10008", ""},
        LineCase{"reset-upload.log", 1, F::reset, "192.0.2.2:10008", ""},
        LineCase{"reset-shadowsocks.log", 2, F::reset, "192.0.2.2:10008", ""},
        LineCase{"reset-tls-to-plain.log", 1, F::reset, "192.0.2.2:10001", ""},
        LineCase{"closed-tls.log", 1, F::reset, "192.0.2.2:10007", ""},
        LineCase{"closed-tls.log", 2, F::closed, "", ""},
        LineCase{"closed-trojan.log", 2, F::closed, "", ""},
        LineCase{"tls-wrong-name.log", 1, F::tlsWrongName, "other.test", "vpn.test"},
        LineCase{"tls-unknown-authority.log", 1, F::tlsFailed,
                 "tls: failed to verify certificate: x509: certificate signed by unknown "
                 "authority",
                 ""},
        LineCase{"reality-public-key.log", 1, F::realityMismatch, "", ""},
        LineCase{"reality-short-id.log", 1, F::realityMismatch, "", ""},
        // The core's own words when the client gave up on a silent server: no fault of its own.
        LineCase{"silent-tls.log", 1, F::unknown, "", ""},
        LineCase{"key-refused-vless.log", 0, F::unknown, "", ""}),
    [](const auto& info) {
      std::string name = std::string(info.param.file) + "_" + std::to_string(info.param.line);
      for (char& c : name) {
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

TEST(CoreLogLines, TellTheNoDefaultRouteNote) {
  EXPECT_TRUE(isMissingDefaultInterface(fixtureLines("reset-dial.log")[0]));
  EXPECT_FALSE(isMissingDefaultInterface(fixtureLines("reset-dial.log")[1]));
}

// The whole way through the controller: the core's lines while connected, two failed checks,
// then the failure text and the cause's console line, in both languages.
struct CauseCase {
  const char* name;
  const char* file;  // nullptr: the core logs nothing about it
  TunnelCheckMiss miss;
  const char* english;  // the failure text's start
  const char* russian;
  const char* englishLine;  // the cause's console line's start
  const char* russianLine;
  int onlyLine = -1;  // the file's one line to send, or all of them
};

void PrintTo(const CauseCase& c, std::ostream* out) {
  *out << c.name;
}

class FailureCause : public ServiceTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(FailureCause, GivesItsOwnLineAndText) {
  for (const char* language : {"en", "ru"}) {
    SCOPED_TRACE(language);
    L::init(QString::fromLatin1(language));
    const bool english = QLatin1String(language) == QLatin1String("en");
    lines.clear();
    tunnel = false;
    host.answer("connect", true);
    const TunnelCheck failed{false, {}, {}, QString("HTTP 502"), GetParam().miss};
    checks = {failed, failed};
    connect(networkServer(), QString(kLink));
    if (GetParam().file != nullptr) {
      const QStringList all = fixtureLines(GetParam().file);
      for (qsizetype i = 0; i < all.size(); ++i) {
        if (GetParam().onlyLine < 0 || GetParam().onlyLine == i) {
          host.push("log", all[i].toStdString());
        }
      }
    }
    advance(800ms);
    advance(3s);
    advance(1500ms);
    ASSERT_EQ(service->state(), VpnConnectionState::error);
    const QString text = service->errorMessage().value_or(QString());
    EXPECT_TRUE(
        text.startsWith(QString::fromUtf8(english ? GetParam().english : GetParam().russian)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(english ? "The connection was dropped, internet is back."
                                      : "Соединение снято, интернет вернулся."))
        << text.toStdString();
    const QString lineStart =
        QString::fromUtf8(english ? GetParam().englishLine : GetParam().russianLine);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const auto& l) {
                              return l.first.startsWith(lineStart) && l.second == ConsoleTone::err;
                            }),
              1)
        << lineStart.toStdString();
    // The core's note about the missing default route is no error of the connection.
    for (const auto& [shown, tone] : lines) {
      if (shown.contains("missing default interface")) {
        EXPECT_EQ(tone, ConsoleTone::info);
      }
    }
    service->disconnect();
    pump();
  }
  L::init(QStringLiteral("en"));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailureCause,
    ::testing::Values(
        CauseCase{"keyRefused", "key-refused-vless.log", TunnelCheckMiss::dropped,
                  "The server refused this key — it may be wrong or expired. Import the "
                  "current link.",
                  "Сервер не принял этот ключ — возможно, он неверный или истёк.",
                  "key refused: ", "ключ не принят: "},
        CauseCase{"serverSilent", "silent-tls.log", TunnelCheckMiss::noAnswer,
                  "The key's server takes the connection but never answers",
                  "Сервер ключа принимает соединение, но не отвечает",
                  "key server silent: ", "сервер ключа молчит: "},
        CauseCase{"reset", "reset-dial.log", TunnelCheckMiss::dropped,
                  "The key's server reset the connection at once",
                  "Сервер ключа сразу сбросил соединение",
                  "key server reset the connection: 192.0.2.2:10008",
                  "сервер ключа сбросил соединение: 192.0.2.2:10008"},
        CauseCase{"closed", "closed-trojan.log", TunnelCheckMiss::dropped,
                  // The reset comes first in the core's lines, so it is the cause.
                  "The key's server reset the connection at once",
                  "Сервер ключа сразу сбросил соединение",
                  "key server reset the connection: ", "сервер ключа сбросил соединение: "},
        CauseCase{"tlsWrongName", "tls-wrong-name.log", TunnelCheckMiss::dropped,
                  "The server's certificate is for other.test, not vpn.test: the key names the "
                  "wrong server, or someone stands in between.",
                  "Сертификат сервера выдан на other.test, а не на vpn.test",
                  "tls: the server's certificate is for other.test, not vpn.test",
                  "tls: сертификат сервера выдан на other.test, а не на vpn.test"},
        CauseCase{"tlsFailed", "tls-unknown-authority.log", TunnelCheckMiss::dropped,
                  "The secure connection to the key's server failed (tls: failed to verify "
                  "certificate: x509: certificate signed by unknown authority).",
                  "Защищённое соединение с сервером ключа не установилось (tls: failed",
                  "tls: the handshake with the key server failed · tls: failed to verify",
                  "tls: рукопожатие с сервером ключа не удалось · tls: failed to verify"},
        CauseCase{"reality", "reality-public-key.log", TunnelCheckMiss::dropped,
                  "The server did not prove this key's REALITY keys",
                  "Сервер не подтвердил ключ REALITY", "reality: the server did not prove",
                  "reality: сервер не подтвердил"},
        CauseCase{"keyServerDown", "dial-failures.log", TunnelCheckMiss::noAnswer,
                  "This key's server is not responding.", "Сервер этого ключа не отвечает.",
                  "key server not responding: 192.0.2.9:443",
                  "сервер ключа не отвечает: 192.0.2.9:443"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServiceTest, AnUnknownCauseKeepsTheGeneralText) {
  tunnel = false;
  host.answer("connect", true);
  const TunnelCheck odd{false, {}, {}, QString("непонятный ответ"), TunnelCheckMiss::other};
  checks = {odd, odd};
  connect(networkServer(), QString(kLink));
  advance(800ms);
  advance(3s);
  advance(1500ms);
  EXPECT_EQ(service->errorMessage(),
            "The tunnel came up but no traffic passes through it. The connection was dropped, "
            "internet is back.");
}

// A crash report's first line and first frame reach the console and the failure text; the
// rest of the dump does not crowd out the earlier lines.
TEST_F(ServiceTest, ACrashingCoreKeepsTheHeadOfItsReport) {
  for (const char* file : {"crash-sigquit.log", "crash-fatal-error.log"}) {
    SCOPED_TRACE(file);
    lines.clear();
    host.answer("connect", true);
    checks = {TunnelCheck{true, QString("192.0.2.2"), QString("NL"), {}}};
    connect(networkServer(), QString(kLink));
    advance(800ms);
    const std::size_t before = lines.size();
    for (const QString& line : fixtureLines(file)) {
      host.push("log", line.toStdString());
    }
    host.push("log", "ERROR zanvivpn-core завершился (код 2).");
    host.push("exited", std::int32_t(2));
    pump();
    const bool quit = QLatin1String(file) == QLatin1String("crash-sigquit.log");
    const QString head = quit ? "SIGQUIT: quit · at runtime.futex (runtime/sys_linux_amd64.s:569)"
                              : "fatal error: failed to reserve page summary memory · at "
                                "runtime.throw (runtime/panic.go:1229)";
    EXPECT_EQ(service->errorMessage(),
              "The core exited (code 2). See the console on the home screen.\n" + head);
    const QString header = head.section(" · ", 0, 0);
    EXPECT_TRUE(logged("core: " + header, ConsoleTone::err));
    EXPECT_TRUE(logged("core: " + head.section(" · ", 1), ConsoleTone::err));
    EXPECT_TRUE(logged("core: ERROR zanvivpn-core завершился (код 2).", ConsoleTone::err));
    // The stamped line before the report, the header, the frame and the host's line.
    EXPECT_EQ(lines.size() - before, quit ? 5u : 3u);
  }
}

}  // namespace
}  // namespace zanvi::testing
