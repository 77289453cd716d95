#pragma once

// What the user reads about a failed connection, per cause: the console line said when the
// cause shows, and the failure text once the connection is dropped. In both languages; built
// outside the controller's coroutines (GCC 12 rejects QStringLiteral inside their bodies).

#include <QString>

#include "app/core/vpn/core_log_faults.h"

namespace zanvi::fault_texts {

// The console line for a cause, said once per connection (tone err).
QString line(const CoreLogFault& fault);
// The failure text after the failed check; the general words when the cause is unknown.
QString failure(const CoreLogFault& fault);

// The explanation that follows the core's "missing default interface" (tone info).
QString noDefaultRouteLine();

// A crash report's first frame: "at f (file:line)".
QString crashFrame(const QString& frame, const QString& location);
// A crash report's head for the console and the failure text: "panic: … · at f (file:line)".
QString crashSummary(const QString& header, const QString& frame, const QString& location);

}  // namespace zanvi::fault_texts
