/*
 * Turns a catalogue entry's stored fields into the texts the screens show. For a custom key, city
 * and country hold its name and host, so they pass through untouched; other entries go through the
 * L translations.
 */
#include "app/core/vpn/vpn_models.h"

#include "app/core/l10n/l.h"

namespace zanvi {

// An empty optional never equals a string, so a missing tier is free; the match is case-sensitive,
// so "Premium" is free too.
ServerTier serverTierFromBackend(const std::optional<QString>& tier) {
  return tier == QStringLiteral("premium") ? ServerTier::premium : ServerTier::free;
}

QString VpnServerInfo::label() const {
  if (isCustom()) {
    return city + QStringLiteral(" · ") + country;
  }
  return L::place(country) + QStringLiteral(", ") + L::place(city);
}

QString VpnServerInfo::cityName() const {
  return isCustom() ? city : L::place(city);
}

QString VpnServerInfo::customHost() const {
  return isCustom() ? country : QString();
}

// A stored protocol wins; without one, real decides between the fixed label and the demo mark.
QString VpnServerInfo::protocolLabel() const {
  if (protocol) {
    return *protocol;
  }
  return real ? QStringLiteral("VLESS · TLS") : L::t("ДЕМО", "DEMO");
}

QString VpnServerInfo::audienceLabel() const {
  struct Audience {
    const char* code;
    const char* ru;
    const char* en;
  };
  static constexpr Audience kAudiences[] = {
      {"iran", "для Ирана", "for Iran"},
      {"russia_cis", "для России и СНГ", "for Russia & CIS"},
      {"china", "для Китая", "for China"},
      {"sea", "для Юго-Восточной Азии", "for SE Asia"},
      {"europe", "для Европы", "for Europe"},
      {"middle_east", "для Ближнего Востока", "for Middle East"},
      {"americas", "для Америки", "for Americas"},
  };
  if (!audience) {
    return {};
  }
  // An audience code absent from the table gives an empty text.
  for (const auto& entry : kAudiences) {
    if (*audience == QLatin1String(entry.code)) {
      return L::t(QString::fromUtf8(entry.ru), QString::fromUtf8(entry.en));
    }
  }
  return {};
}

}  // namespace zanvi
