/*
 * Builds the sheets, error texts, snacks and console lines of the connect flow, each in Russian
 * and English. A function hands both wordings to L::t, Russian first, and joins run-time values
 * such as a host, a version or list tags around the result with plain concatenation. Nothing is
 * cached and the functions share no state, so they can be called in any order, and a returned
 * string keeps the language it was built in. Sheet buttons carry the ids from the header, so the
 * caller tells the choices apart without looking at the translated labels.
 */
#include "app/features/home/connect_texts.h"

#include "app/core/l10n/l.h"

namespace zanvi::connect_texts {

namespace {

// The offer names the platform's own service manager and elevation prompt.
QString serviceOfferText() {
#ifdef Q_OS_WIN
  // Q_OS_WIN comes from Qt's headers, so it is known here through the includes above. One branch
  // is compiled per platform: a change to what the service does has to be worded in both. This one
  // speaks of a permission prompt, the other of an administrator password.
  return L::t(QStringLiteral("Чтобы вести через VPN весь трафик компьютера, нужна служба Windows "
                             "Zanvi VPN. Обычно её ставит установщик, а сейчас её нет. Windows "
                             "один раз спросит разрешение администратора; служба запускает только "
                             "ядро Zanvi VPN."),
              QStringLiteral("To route all computer traffic through the VPN, the Zanvi VPN "
                             "Windows service is needed. The installer normally sets it up, and "
                             "it is missing now. Windows will ask for administrator permission "
                             "once; the service only runs the Zanvi VPN core."));
#else
  return L::t(QStringLiteral("Чтобы вести через VPN весь трафик компьютера, нужна системная "
                             "служба Zanvi VPN. Обычно её ставит установщик, а сейчас её нет. "
                             "Система один раз спросит пароль администратора; служба запускает "
                             "только ядро Zanvi VPN."),
              QStringLiteral("To route all computer traffic through the VPN, the Zanvi VPN system "
                             "service is needed. The installer normally sets it up, and it is "
                             "missing now. The system will ask for the administrator password "
                             "once; the service only runs the Zanvi VPN core."));
#endif
}

}  // namespace

SheetSpec serviceSheet() {
  // The fields are filled by position: title, body, buttons, then the small note below. Reordering
  // SheetSpec would swap texts without a compile error, since three of the four are strings. The
  // primary button is listed first and the proxy alternative second.
  return SheetSpec{
      L::t(QStringLiteral("СЛУЖБА ZANVI VPN"), QStringLiteral("ZANVI VPN SERVICE")),
      serviceOfferText(),
      {SheetButton{kInstall,
                   L::t(QStringLiteral("Установить службу"), QStringLiteral("Install the service")),
                   SheetButton::Style::primary},
       SheetButton{kProxy,
                   L::t(QStringLiteral("Без пароля — режим прокси"),
                        QStringLiteral("No password — proxy mode")),
                   SheetButton::Style::outline}},
      L::t(QStringLiteral("РЕЖИМ ПРОКСИ: БЕЗ ПАРОЛЯ, НО ПРОГРАММЫ, ИГНОРИРУЮЩИЕ СИСТЕМНЫЙ ПРОКСИ, "
                          "ИДУТ НАПРЯМУЮ"),
           QStringLiteral("PROXY MODE: NO PASSWORD, BUT APPS THAT IGNORE THE SYSTEM PROXY GO "
                          "DIRECT"))};
}

SheetSpec guestSheet(const VpnServerInfo& server, const std::optional<VpnServerInfo>& demo) {
  // The sheet starts with the sign-in button alone, so it is complete even when no demo is added
  // below. The body opens with the server's own label, and the English and Russian sentences both
  // begin with a space to continue it.
  SheetSpec sheet{
      L::t(QStringLiteral("СЕТЬ ZANVI — С АККАУНТОМ"),
           QStringLiteral("ZANVI NETWORK — ACCOUNT REQUIRED")),
      server.label() +
          L::t(QStringLiteral(" — сервер сети Zanvi: ключ выдаётся вашему аккаунту. Без входа "
                              "можно посмотреть демо: та же анимация и эффекты, но трафик "
                              "устройства не меняется."),
               QStringLiteral(" is a Zanvi network server: the key is issued to your account. "
                              "Without signing in you can try the demo: same animation and "
                              "effects, but the device traffic is not changed.")),
      {SheetButton{kLogin,
                   L::t(QStringLiteral("Войти или создать аккаунт"),
                        QStringLiteral("Sign in or create an account")),
                   SheetButton::Style::primary}},
      QString()};
  // Without a demo server in the catalogue there is nothing to offer instead.
  if (demo) {
    // Goes after the sign-in button and in outline style, which keeps signing in as the main
    // choice. A demo server in Oslo gives "Try the demo · Oslo".
    sheet.buttons.push_back(
        SheetButton{kDemo,
                    L::t(QStringLiteral("Попробовать демо · "), QStringLiteral("Try the demo · ")) +
                        demo->cityName(),
                    SheetButton::Style::outline});
  }
  return sheet;
}

QString ownKeyLine(const VpnServerInfo& server) {
  // Only the protocol is lowered to match the console's style; the host keeps the case it was
  // entered with. A label "VLESS" and a host "MyHost" give "own key · vless · MyHost".
  return L::t(QStringLiteral("свой ключ · "), QStringLiteral("own key · ")) +
         server.protocolLabel().toLower() + QStringLiteral(" · ") + server.customHost();
}

QString keyReceivedLine(const QString& id) {
  // The argument lands in the text verbatim, so pass the short server id and not the share link,
  // which would put the key itself on screen.
  return L::t(QStringLiteral("ключ получен · "), QStringLiteral("key received · ")) + id;
}

QString sessionExpiredText() {
  return L::t(QStringLiteral("Сессия истекла — войдите снова"),
              QStringLiteral("Session expired — sign in again"));
}

QString paidPlanLine() {
  return L::t(QStringLiteral("ключ: нужен тариф Plus или Premium"),
              QStringLiteral("key: Plus or Premium plan required"));
}

QString plansAction() {
  return L::t(QStringLiteral("Тарифы"), QStringLiteral("Plans"));
}

QString keyFailedLine(const QString& error) {
  // The reason is appended as it comes, so its language is the caller's matter: the prefix follows
  // the interface, the rest may not.
  return L::t(QStringLiteral("ключ: "), QStringLiteral("key: ")) + error;
}

QString helperInstalledLine(const QString& version) {
  // The "v" belongs to the literal, so the version must come without one: "1.4.0" gives "system
  // helper installed · v1.4.0".
  return L::t(QStringLiteral("системный помощник установлен · v"),
              QStringLiteral("system helper installed · v")) +
         version;
}

QString helperSilentLine() {
  return L::t(QStringLiteral("помощник установлен, но не отвечает"),
              QStringLiteral("helper installed but not responding"));
}

QString helperSilentSnack() {
  // A full sentence with advice for the user, where the console line above states the bare fact in
  // lower case. The pair describes one outcome and should change together.
  return L::t(QStringLiteral("Помощник установлен, но не отвечает — попробуйте ещё раз"),
              QStringLiteral("Helper installed but not responding — try again"));
}

QString helperFailedLine(const QString& message) {
  return L::t(QStringLiteral("помощник: "), QStringLiteral("helper: ")) + message;
}

QString helperFailedSnack(const QString& message) {
  return L::t(QStringLiteral("Не удалось установить помощник: "),
              QStringLiteral("Could not install the helper: ")) +
         message;
}

QString ruleSetsMissingLine(const QStringList& tags) {
  // The bracket opens in the first translated piece and closes in the second, so both languages
  // must keep their half. Tags "a" and "b" give "blocked-site lists unavailable (a, b) · all
  // traffic through vpn this time". An empty list would leave empty brackets, so call it with at
  // least one tag.
  return L::t(QStringLiteral("списки заблокированного недоступны ("),
              QStringLiteral("blocked-site lists unavailable (")) +
         tags.join(QStringLiteral(", ")) +
         L::t(QStringLiteral(") · в этот раз весь трафик через vpn"),
              QStringLiteral(") · all traffic through vpn this time"));
}

QString onlyBlockedLine(const QString& source) {
  // The source name closes the line with nothing after it; the literal's trailing space separates
  // the two.
  return L::t(QStringLiteral("маршрут: через vpn только заблокированное · списки "),
              QStringLiteral("routing: only blocked sites through vpn · lists ")) +
         source;
}

QString ruleSetsFailedLine() {
  return L::t(QStringLiteral("ядро не скачало списки заблокированного через узел · в этот раз "
                             "весь трафик через vpn"),
              QStringLiteral("the core could not fetch the blocked-site lists through the node · "
                             "all traffic through vpn this time"));
}

QString whitelistError() {
  // Written as full sentences with a way out, since it serves as the error text; the line below is
  // the short console form of the same verdict.
  return L::t(QStringLiteral("У оператора включён белый список: наружу не выпускают. "
                             "Помогает Wi-Fi."),
              QStringLiteral("Your carrier has a whitelist on: outside traffic is blocked. "
                             "Wi-Fi helps."));
}

QString whitelistLine() {
  return L::t(QStringLiteral("сеть: белый список оператора"),
              QStringLiteral("network: carrier whitelist"));
}

QString partialLine() {
  return L::t(QStringLiteral("сеть: часть адресов недоступна"),
              QStringLiteral("network: some addresses unreachable"));
}

QString noInternetLine() {
  return L::t(QStringLiteral("сеть: интернета нет"), QStringLiteral("network: no internet"));
}

}  // namespace zanvi::connect_texts
