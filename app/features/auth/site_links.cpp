#include "app/features/auth/site_links.h"

namespace zanvi {

SiteLinks::SiteLinks(const BuildSettings& settings)
    : siteOrigin_(QString::fromStdString(settings.siteOrigin)),
      supportBot_(QString::fromStdString(settings.supportBot)),
      telegramOrigin_(QString::fromStdString(settings.telegramOrigin)) {}

QUrl SiteLinks::page(const QString& path) const {
  return QUrl(siteOrigin_ + path);
}

QUrl SiteLinks::supportBot() const {
  return QUrl(telegramOrigin_ + QStringLiteral("/") + supportBot_);
}

QUrl SiteLinks::telegramShare(const QString& link, const QString& text) const {
  // Every reserved character of the values is encoded, so the link's own "?" and "=" reach
  // the share page as part of the link.
  const QByteArray query =
      "url=" + QUrl::toPercentEncoding(link) + "&text=" + QUrl::toPercentEncoding(text);
  return QUrl::fromEncoded(telegramOrigin_.toUtf8() + "/share/url?" + query, QUrl::StrictMode);
}

}  // namespace zanvi
