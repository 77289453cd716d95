#include "app/core/vpn/core_log_faults.h"

#include <QRegularExpression>

#include <array>

namespace zanvi {
namespace {

struct FaultPattern {
  ConnectionFault fault;
  QRegularExpression pattern;  // group 1, when there is one, is the subject
};

// The core's words, most specific first. Every line of a failed connection through the proxy
// outbound reads "… using outbound/<type>[proxy]: <Go's error>"; a reset while the first bytes
// go out reads "connection upload handshake: …".
const std::array<FaultPattern, 6>& faultPatterns() {
  static const std::array<FaultPattern, 6> patterns{{
      {ConnectionFault::keyServerDown,
       QRegularExpression(QStringLiteral(
           R"(using outbound/\w+\[proxy\]: dial tcp ([\d.:\[\]a-f]+): (?:connect: )?(?:i/o timeout|connection refused|no route to host))"))},
      {ConnectionFault::realityMismatch,
       QRegularExpression(
           QStringLiteral(R"(using outbound/\w+\[proxy\]: .*reality verification failed)"))},
      {ConnectionFault::tlsWrongName,
       QRegularExpression(QStringLiteral(
           R"(using outbound/\w+\[proxy\]: .*x509: certificate is valid for (.+), not (\S+)$)"))},
      {ConnectionFault::tlsFailed, QRegularExpression(QStringLiteral(
                                       R"(using outbound/\w+\[proxy\]: .*?((?:tls|x509): .+)$)"))},
      {ConnectionFault::reset,
       QRegularExpression(QStringLiteral(
           R"((?:using outbound/\w+\[proxy\]|connection upload handshake): (?:dial|read|write) tcp (?:[\d.:\[\]a-f]+->)?([\d.:\[\]a-f]+): (?:connect|read|write): connection reset by peer)"))},
      {ConnectionFault::closed,
       QRegularExpression(QStringLiteral(R"(using outbound/\w+\[proxy\]: (?:unexpected )?EOF$)"))},
  }};
  return patterns;
}

}  // namespace

std::optional<CoreLogFault> readCoreLogFault(const QString& line) {
  for (const FaultPattern& row : faultPatterns()) {
    const QRegularExpressionMatch match = row.pattern.match(line);
    if (!match.hasMatch()) {
      continue;
    }
    CoreLogFault fault{row.fault, match.captured(1), {}};
    if (row.fault == ConnectionFault::tlsWrongName) {
      fault.otherName = match.captured(2);
    }
    return fault;
  }
  return std::nullopt;
}

bool isMissingDefaultInterface(const QString& line) {
  return line.contains(QLatin1String("network: missing default interface"));
}

}  // namespace zanvi
