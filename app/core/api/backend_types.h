#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace zanvi {

struct VpnLinkResult {
  QString link;  // the share link of the server's key
  std::optional<QString> subscriptionUrl;
};

struct InvoiceResult {
  QString paymentLink;
  double amountUsd = 0;
};

struct ReferralInfo {
  std::optional<QString> code;
  int totalInvited = 0;
  int totalRewarded = 0;
  int daysEarned = 0;

  // The invitation link on the product site; none without a code.
  std::optional<QString> link(const QString& siteOrigin) const {
    if (!code) {
      return std::nullopt;
    }
    return siteOrigin + QStringLiteral("/dashboard-login.html?ref=") + *code;
  }
};

struct TelegramLoginStart {
  QString code;
  QString url;
  QString botUsername;  // empty when the backend names none
  QDateTime expiresAt;
};

struct TelegramLoginResult {
  QString status = QStringLiteral("pending");
  std::optional<QString> accessToken;
  std::optional<QString> refreshToken;
  std::optional<QString> email;

  bool confirmed() const {
    return status == QLatin1String("confirmed") && accessToken && refreshToken;
  }
};

struct AccountInfo {
  std::optional<QString> plan;
  std::optional<QDateTime> planExpiresAt;
};

// Status and guarded reply object of a call whose caller maps the outcome itself.
struct TokenReply {
  int status = 0;
  std::optional<QString> accessToken;
  std::optional<QString> refreshToken;
  std::optional<QString> email;
  std::optional<QString> error;  // the server's error text
};

}  // namespace zanvi
