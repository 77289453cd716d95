#pragma once

// What the core's own log lines say went wrong on the way to the key's server. Read from the
// lines the host forwards (level warn and up). How a crash report begins is core_launch's
// (log_tail.h), shared with the host's start-up failure text.

#include <QString>

#include <optional>

namespace zanvi {

// Why a connection through the key's server failed, as far as the app can tell.
enum class ConnectionFault {
  unknown,          // nothing says why
  keyServerDown,    // dials to the server failed: refused, no route, time-out
  reset,            // the server, or something on the way, reset the connection
  closed,           // the server closed the connection during the handshake
  tlsWrongName,     // the server's certificate is for another name
  tlsFailed,        // any other TLS failure with the server
  realityMismatch,  // REALITY: the server did not prove the key's public key and short id
  keyRefused,       // the server took the key and closed the connection without an answer
  serverSilent,     // the server took the connection and never answered
};

struct CoreLogFault {
  ConnectionFault fault = ConnectionFault::unknown;
  // What the line names: the server's address for keyServerDown and reset, the names for
  // tlsWrongName, the core's own words for tlsFailed; else empty.
  QString subject;
  QString otherName;  // tlsWrongName: the name the key asked for
};

// The fault a line of the core's log reports about its proxy outbound, or none.
std::optional<CoreLogFault> readCoreLogFault(const QString& line);

// The core's note that the machine has no default route ("missing default interface"), which
// it logs as an error while it goes on working through the routes there are.
bool isMissingDefaultInterface(const QString& line);

}  // namespace zanvi
