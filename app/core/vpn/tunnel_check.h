#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace zanvi {

// How a failed check went: what tells a refused key from a silent server.
enum class TunnelCheckMiss {
  none,
  noAnswer,  // a time limit ran out
  dropped,   // the connection was closed with no answer (through the core: its "502")
  other,     // any other failure
};

// The outcome of one check that traffic really leaves through the tunnel.
struct TunnelCheck {
  bool ok = false;
  std::optional<QString> ip{};
  std::optional<QString> location{};  // the exit's location code
  std::optional<QString> detail{};    // why it failed (Russian only)
  TunnelCheckMiss miss = TunnelCheckMiss::none;

  // ip and location, those present, joined by " · ".
  QString exit() const;
};

struct BuildSettings;

struct TunnelCheckTargets {
  QUrl trace;                             // answers "key=value" lines with "ip" and "loc"
  QUrl connectivity;                      // answers 204 with an empty body
  std::chrono::milliseconds limit{8000};  // per stage of a probe: open, response head, body

  // The trace and connectivity endpoints of a build.
  static TunnelCheckTargets of(const BuildSettings& build);
};

// Where to send the check: through the local proxy core, or direct (full tunnel).
struct ProxyEndpoint {
  QString host;
  int port = 0;
};

// The trace page first; the connectivity endpoint when the trace fails. Never throws.
QCoro::Task<TunnelCheck> checkTunnel(TunnelCheckTargets targets,
                                     std::optional<ProxyEndpoint> proxy);

// The first line of `body` that begins with name + "=", the rest trimmed; none if no line does.
std::optional<QString> traceField(const QString& body, const QString& name);

}  // namespace zanvi
