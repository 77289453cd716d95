// ServersState: importing pasted share links and subscription downloads.
#include <QCoroFuture>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include "app/core/api/api_errors.h"
#include "app/core/l10n/l.h"
#include "app/core/off_thread.h"
#include "app/features/servers/custom_server_entry.h"
#include "app/features/servers/servers_state.h"
#include "engine/key_parser.h"

namespace zanvi {
namespace {

constexpr qint64 kSubscriptionLimit = 8 * 1024 * 1024;

// The body as text by the charset its content type names; Latin-1 when none (or an unknown
// one) is named.
QString bodyText(const HttpResponse& response) {
  static const QRegularExpression charsetPattern(QStringLiteral(R"(charset\s*=\s*"?([^";\s]+))"),
                                                 QRegularExpression::CaseInsensitiveOption);
  const auto match = charsetPattern.match(QString::fromLatin1(response.contentType));
  if (match.hasMatch()) {
    QStringDecoder decoder(match.captured(1).toLatin1().constData());
    if (decoder.isValid()) {
      return decoder.decode(response.body);
    }
  }
  return QString::fromLatin1(response.body);
}

QString downloadPrefix() {
  return L::t(QString("Не удалось скачать подписку: "),
              QString("Could not download the subscription: "));
}

}  // namespace

QCoro::Task<QStringList> ServersState::downloadSubscription(QString url,
                                                            std::vector<std::string>& links) {
  QStringList errors;
  HttpRequest request;
  request.url = QUrl(url, QUrl::StrictMode);
  request.headers.emplace_back("User-Agent", "ZanviVPN/1.0");
  request.timeout = _options.subscriptionTimeout;
  request.bodyLimit = kSubscriptionLimit;
  try {
    const HttpResponse response = co_await _downloads.send(std::move(request));
    if (response.status >= 400) {
      throw NetworkFailure::httpStatus(response.status, QUrl(url).host());
    }
    const std::vector<std::string> found =
        KeyParser::extractLinks(bodyText(response).toStdString());
    if (found.empty()) {
      errors.push_back(L::t(QString("В подписке не нашлось ключей"),
                            QString("No keys found in the subscription")));
    }
    links.insert(links.end(), found.begin(), found.end());
  } catch (const std::exception& error) {
    errors.push_back(downloadPrefix() + failureText(error));
  }
  co_return errors;
}

namespace {

// What the parsing of an import found: the new keys, their entries and the problems met.
struct ImportParse {
  std::vector<CustomKey> added;
  QStringList errors;
};

// Steps 3 to 5 of an import, pure so that they run off the UI thread: the pasted links after
// the subscriptions' ones, each new link parsed once, duplicates skipped without an error.
ImportParse parseCandidates(const QString& text, std::vector<std::string> candidates,
                            QSet<QString> seen, QSet<QString> ids, const QDateTime& now) {
  ImportParse result;
  const std::vector<std::string> pasted = KeyParser::extractLinks(text.toStdString());
  candidates.insert(candidates.end(), pasted.begin(), pasted.end());
  for (const std::string& candidate : candidates) {
    const QString link = QString::fromStdString(candidate).trimmed();
    if (seen.contains(link)) {
      continue;
    }
    try {
      const ParsedKey parsed = KeyParser::parse(link.toStdString());
      const QString id = customKeyId(link);
      if (ids.contains(id)) {
        continue;
      }
      result.added.push_back({id, QString::fromStdString(parsed.name), link, now});
      seen.insert(link);
      ids.insert(id);
    } catch (const std::exception& error) {
      result.errors.push_back(QString::fromUtf8(error.what()));
    }
  }
  return result;
}

}  // namespace

QCoro::Task<ImportResult> ServersState::importKeys(QString text) {
  QPointer<ServersState> self(this);
  ImportResult result;
  std::vector<std::string> candidates;
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  const QStringList tokens = text.split(whitespace, Qt::SkipEmptyParts);
  for (const QString& token : tokens) {
    if (token.startsWith(QLatin1String("http://")) || token.startsWith(QLatin1String("https://"))) {
      const QStringList errors = co_await downloadSubscription(token, candidates);
      if (!self) {
        co_return result;
      }
      result.errors += errors;
    }
  }

  QSet<QString> seen;
  QSet<QString> ids;
  for (const CustomKey& key : _customKeys) {
    seen.insert(key.link.trimmed());
    ids.insert(key.id);
  }
  // Both off the UI thread: the links, then the entries of the new keys. The job is built
  // outside the co_await: GCC 12 destroys temporaries inside co_await expressions twice.
  auto job = offThread([text, candidates = std::move(candidates), seen = std::move(seen),
                        ids = std::move(ids), now = _options.now()]() mutable {
    ImportParse found =
        parseCandidates(text, std::move(candidates), std::move(seen), std::move(ids), now);
    Entries built = entriesFor(found.added);
    return std::make_pair(std::move(found), std::move(built));
  });
  auto [parse, entries] = co_await job;
  if (!self) {
    co_return result;
  }
  result.errors += parse.errors;

  if (!parse.added.empty()) {
    const bool firstKeys = _customKeys.empty();
    std::vector<CustomKey> keys = _customKeys;
    keys.insert(keys.end(), parse.added.begin(), parse.added.end());
    co_await _store.write(keys);
    if (!self) {
      co_return result;
    }
    _customKeys = std::move(keys);
    // The new rows arrive in one insert.
    append(std::move(entries));
    if (firstKeys && !_customServers.empty()) {
      select(_customServers.front());
    }
    emit changed();
    probeCustom();
  }
  result.added = static_cast<int>(parse.added.size());
  co_return result;
}

}  // namespace zanvi
