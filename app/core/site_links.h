#pragma once

#include <QString>
#include <QUrl>

#include "engine/build_settings.h"

namespace zanvi {

// The outside addresses the account screens open: the operator's pages, the support bot and
// Telegram's share page. All of them come from the build's settings.
class SiteLinks {
 public:
  explicit SiteLinks(const BuildSettings& settings);

  QUrl terms() const { return page(QStringLiteral("/terms.html")); }
  QUrl privacy() const { return page(QStringLiteral("/privacy.html")); }
  QUrl page(const QString& path) const;
  // "@handle" of the support bot and its Telegram address.
  QString supportHandle() const { return QStringLiteral("@") + _supportBot; }
  QUrl supportBot() const;
  // Telegram's web share page with `link` and `text`, both percent-encoded.
  QUrl telegramShare(const QString& link, const QString& text) const;

 private:
  QString _siteOrigin;
  QString _supportBot;
  QString _telegramOrigin;
};

}  // namespace zanvi
