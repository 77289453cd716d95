#pragma once

// Every sheet, message and console line of the connect flow, in both languages. Built outside
// the flow's coroutines: GCC 12 rejects QStringLiteral and braced literals inside their bodies.

#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/ui/ui_ports.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi::connect_texts {

// What the sheets answer.
inline const QString kLogin = QStringLiteral("login");
inline const QString kDemo = QStringLiteral("demo");
inline const QString kInstall = QStringLiteral("install");
inline const QString kProxy = QStringLiteral("proxy");

// The offer of the tunnel service: install it or take proxy mode.
SheetSpec serviceSheet();
// A network server without an account: sign in, or the first demo server when there is one.
SheetSpec guestSheet(const VpnServerInfo& server, const std::optional<VpnServerInfo>& demo);

QString ownKeyLine(const VpnServerInfo& server);
QString keyReceivedLine(const QString& id);
QString sessionExpiredText();
QString paidPlanLine();
QString plansAction();
QString keyFailedLine(const QString& error);

QString helperInstalledLine(const QString& version);
QString helperSilentLine();
QString helperSilentSnack();
QString helperFailedLine(const QString& message);
QString helperFailedSnack(const QString& message);

QString ruleSetsMissingLine(const QStringList& tags);
QString onlyBlockedLine(const QString& source);
QString ruleSetsFailedLine();

// The network diagnosis's verdicts: the whitelist's error, and the console lines.
QString whitelistError();
QString whitelistLine();
QString partialLine();
QString noInternetLine();

}  // namespace zanvi::connect_texts
