#include "app/core/site_links.h"

namespace zanvi {

SiteLinks::SiteLinks(const BuildSettings& settings)
    : _siteOrigin(QString::fromStdString(settings.siteOrigin)),
      _supportBot(QString::fromStdString(settings.supportBot)),
      _telegramOrigin(QString::fromStdString(settings.telegramOrigin)) {}

QUrl SiteLinks::page(const QString& path) const {
  return QUrl(_siteOrigin + path);
}

QUrl SiteLinks::supportBot() const {
  return QUrl(_telegramOrigin + QStringLiteral("/") + _supportBot);
}

QUrl SiteLinks::telegramShare(const QString& link, const QString& text) const {
  // Every reserved character of the values is encoded, so the link's own "?" and "=" reach
  // the share page as part of the link.
  const QByteArray query =
      "url=" + QUrl::toPercentEncoding(link) + "&text=" + QUrl::toPercentEncoding(text);
  return QUrl::fromEncoded(_telegramOrigin.toUtf8() + "/share/url?" + query, QUrl::StrictMode);
}

}  // namespace zanvi
