#pragma once

#include <QString>

namespace zanvi {

// One line on the diagnostic output, prefixed "[ZanviVPN] ". Failures of
// optional facilities (preferences, audio, haptics) end here, never in the UI.
void diagnostic(const QString& text);

}  // namespace zanvi
