/*
 * Reads and writes user settings through a QSettings store that is opened late and may be absent.
 * The constructors only remember how to open it; init opens it, checks it and keeps it only if it
 * is usable. The typed getters and setters go through value and setValue, the two places that deal
 * with a missing store, so a new setting should use them too.
 */
#include "app/core/storage/app_prefs.h"

#include <QDir>
#include <QFileInfo>

#include "app/core/diagnostics.h"

namespace zanvi {

namespace {

// Why the opened store cannot be used, or an empty string when it can. QSettings reports only
// parse and access failures it has met while loading; a file it could never write back is
// found by looking at the file and its folder.
QString storeProblem(const QSettings* store) {
  if (store == nullptr) {
    return QStringLiteral("no store");
  }
  const QString path = store->fileName();
  switch (store->status()) {
    case QSettings::AccessError:
      return QStringLiteral("cannot access ") + path;
    case QSettings::FormatError:
      return QStringLiteral("malformed store ") + path;
    case QSettings::NoError:
      break;
  }
#ifdef Q_OS_WIN
  // A registry store's fileName is a registry path, so the file checks below would misjudge it.
  if (store->format() == QSettings::NativeFormat) {
    return {};  // the registry
  }
#endif
  const QFileInfo file(path);
  // A missing file is normal on a first run, so in that case the folder decides.
  if (file.exists()) {
    if (!file.isFile()) {
      return QStringLiteral("not a file: ") + path;
    }
    if (!file.isReadable() || !file.isWritable()) {
      return QStringLiteral("cannot read and write ") + path;
    }
    return {};
  }
  const QString folder = file.absolutePath();
  // mkpath creates missing parent folders and also succeeds when the folder already exists, so
  // this check can leave a new, empty folder behind.
  if (!QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
    return QStringLiteral("cannot write to folder ") + folder;
  }
  return {};
}

}  // namespace

AppPrefs::AppPrefs(QObject* parent)
    : AppPrefs(
          [] {
            return std::make_unique<QSettings>(QStringLiteral("ZanviVPN"),
                                               QStringLiteral("ZanviVPN"));
          },
          parent) {}

// The path is captured by value because the factory runs later, in init, when the caller's string
// may be gone.
AppPrefs::AppPrefs(const QString& iniPath, QObject* parent)
    : AppPrefs([iniPath] { return std::make_unique<QSettings>(iniPath, QSettings::IniFormat); },
               parent) {}

AppPrefs::AppPrefs(StoreFactory openStore, QObject* parent)
    : QObject(parent), _openStore(std::move(openStore)) {}

// Destroying the store makes QSettings write out changes it still holds in memory.
AppPrefs::~AppPrefs() = default;

void AppPrefs::init() {
  // The old store goes first: its pending changes are written before the new one loads, and a
  // failed reopening leaves no store rather than a stale one.
  _store.reset();
  auto store = _openStore ? _openStore() : nullptr;
  const QString problem = storeProblem(store.get());
  if (!problem.isEmpty()) {
    diagnostic(QStringLiteral("prefs unavailable: ") + problem);
    return;
  }
  _store = std::move(store);
}

std::optional<QVariant> AppPrefs::value(const char* key) const {
  if (!_store) {
    return std::nullopt;
  }
  QVariant stored = _store->value(QLatin1String(key));
  // QSettings returns an invalid QVariant for an absent key, which keeps "never set" apart from a
  // stored false or empty text.
  if (!stored.isValid()) {
    return std::nullopt;
  }
  return stored;
}

void AppPrefs::setValue(const char* key, const QVariant& value) {
  if (_store) {
    // QSettings changes its memory now and writes the file later, so a failed write does not show
    // here.
    _store->setValue(QLatin1String(key), value);
  }
  emit changed();
}

bool AppPrefs::getBool(const char* key, bool fallback) const {
  const auto stored = value(key);
  // An INI file gives the value back as text: "false", "0" and an empty text read as false, any
  // other text as true.
  return stored ? stored->toBool() : fallback;
}

void AppPrefs::setBool(const char* key, bool value) {
  setValue(key, value);
}

std::optional<QString> AppPrefs::selectedServerId() const {
  const auto stored = value(prefs_keys::kSelectedServer);
  // A stored empty id comes back as an empty string, not as none; only an absent key or store
  // gives none.
  return stored ? std::optional<QString>(stored->toString()) : std::nullopt;
}

void AppPrefs::setSelectedServerId(const QString& id) {
  setValue(prefs_keys::kSelectedServer, id);
}

QString AppPrefs::language() const {
  const auto stored = value(prefs_keys::kLanguage);
  // The stored text is returned unchecked. L::init treats anything but "ru" and "en" like
  // "system".
  return stored ? stored->toString() : QStringLiteral("system");
}

void AppPrefs::setLanguage(const QString& language) {
  setValue(prefs_keys::kLanguage, language);
}

bool AppPrefs::autoConnect() const {
  return getBool(prefs_keys::kAutoConnect, false);
}
void AppPrefs::setAutoConnect(bool on) {
  setBool(prefs_keys::kAutoConnect, on);
}
bool AppPrefs::sounds() const {
  return getBool(prefs_keys::kSounds, false);
}
void AppPrefs::setSounds(bool on) {
  setBool(prefs_keys::kSounds, on);
}
bool AppPrefs::haptics() const {
  return getBool(prefs_keys::kHaptics, false);
}
bool AppPrefs::animations() const {
  return getBool(prefs_keys::kAnimations, false);
}
void AppPrefs::setAnimations(bool on) {
  setBool(prefs_keys::kAnimations, on);
}
bool AppPrefs::edgeGlow() const {
  return getBool(prefs_keys::kEdgeGlow, false);
}
void AppPrefs::setEdgeGlow(bool on) {
  setBool(prefs_keys::kEdgeGlow, on);
}
bool AppPrefs::desktopTunnel() const {
  // Unlike the other switches here, this one is on by default, so it also reads as on when the
  // store is unavailable.
  return getBool(prefs_keys::kDesktopTunnel, true);
}
void AppPrefs::setDesktopTunnel(bool on) {
  setBool(prefs_keys::kDesktopTunnel, on);
}
bool AppPrefs::killSwitch() const {
  return getBool(prefs_keys::kKillSwitch, false);
}
void AppPrefs::setKillSwitch(bool on) {
  setBool(prefs_keys::kKillSwitch, on);
}
bool AppPrefs::killSwitchLan() const {
  return getBool(prefs_keys::kKillSwitchLan, false);
}
void AppPrefs::setKillSwitchLan(bool on) {
  // Stored independently of the kill switch: turning that off leaves this choice in place.
  setBool(prefs_keys::kKillSwitchLan, on);
}

DomainRoutingRule AppPrefs::domainRouting() const {
  const auto stored = value(prefs_keys::kDomainRouting);
  if (!stored) {
    return {};
  }
  return DomainRoutingRule::fromJsonText(stored->toString().toStdString());
}

void AppPrefs::setDomainRouting(const DomainRoutingRule& rule) {
  // The whole rule is one JSON text under one key, so its parts are never stored separately.
  setValue(prefs_keys::kDomainRouting, QString::fromStdString(rule.toJsonText()));
}

}  // namespace zanvi
