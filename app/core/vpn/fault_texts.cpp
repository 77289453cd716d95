/*
 * Turns a connection fault found in the core's log, or the head of a core crash, into text for the
 * user in Russian or English. A fault has two forms: a short lower-case line with a likely cause,
 * and full sentences for a failed connection that end by saying the connection was dropped. Crash
 * text is built in two steps, the frame with its place first and then the header in front of it.
 * The functions keep no state of their own and call no one but L::t and each other, so they need
 * no order of calls.
 */
#include "app/core/vpn/fault_texts.h"

#include "app/core/l10n/l.h"

namespace zanvi::fault_texts {
namespace {

// Starts with a space because it is glued straight onto a finished sentence. It states as fact
// that the connection is down and the internet is back, so a text that carries it suits only a
// connection that has been taken down.
QString droppedTail() {
  return L::t(QStringLiteral(" Соединение снято, интернет вернулся."),
              QStringLiteral(" The connection was dropped, internet is back."));
}

}  // namespace

// Gives an empty string for an unknown fault, so a caller can tell that there is no cause to show.
// The texts read subject for four faults and otherName only for tlsWrongName; the rest are fixed.
QString line(const CoreLogFault& fault) {
  switch (fault.fault) {
    case ConnectionFault::keyServerDown:
      return L::t(QStringLiteral("сервер ключа не отвечает: ") + fault.subject +
                      QStringLiteral(" · с этого интернета он недоступен (блокировка провайдера "
                                     "или сервер выключен). в happ/outline он работает только "
                                     "поверх другого vpn"),
                  QStringLiteral("key server not responding: ") + fault.subject +
                      QStringLiteral(" · unreachable from this network (ISP block or server "
                                     "down). in happ/outline it only works on top of another "
                                     "vpn"));
    // A reset and a close during the handshake get the same hint about port, protocol or a block,
    // but only the reset names the subject.
    case ConnectionFault::reset:
      return L::t(QStringLiteral("сервер ключа сбросил соединение: ") + fault.subject +
                      QStringLiteral(" · не тот порт или протокол, или блокировка по пути"),
                  QStringLiteral("key server reset the connection: ") + fault.subject +
                      QStringLiteral(" · wrong port or protocol, or a block on the way"));
    case ConnectionFault::closed:
      return L::t(QStringLiteral("сервер ключа закрыл соединение при рукопожатии · не тот "
                                 "порт или протокол, или блокировка по пути"),
                  QStringLiteral("key server closed the connection during the handshake · wrong "
                                 "port or protocol, or a block on the way"));
    // The order of the two names matters: subject is the name on the certificate, otherName the
    // one that was expected. With a.example and b.example the English line says the certificate is
    // for a.example, not b.example.
    case ConnectionFault::tlsWrongName:
      return L::t(QStringLiteral("tls: сертификат сервера выдан на ") + fault.subject +
                      QStringLiteral(", а не на ") + fault.otherName +
                      QStringLiteral(" · неверное имя сервера в ключе или посредник по пути"),
                  QStringLiteral("tls: the server's certificate is for ") + fault.subject +
                      QStringLiteral(", not ") + fault.otherName +
                      QStringLiteral(" · wrong server name in the key or someone in between"));
    // The subject goes after the translated part, so it reads the same in both languages and is
    // not translated here.
    case ConnectionFault::tlsFailed:
      return L::t(QStringLiteral("tls: рукопожатие с сервером ключа не удалось · "),
                  QStringLiteral("tls: the handshake with the key server failed · ")) +
             fault.subject;
    case ConnectionFault::realityMismatch:
      return L::t(QStringLiteral("reality: сервер не подтвердил ключ · устарели публичный ключ "
                                 "(pbk) или short id"),
                  QStringLiteral("reality: the server did not prove the key · outdated public "
                                 "key (pbk) or short id"));
    case ConnectionFault::keyRefused:
      return L::t(QStringLiteral("ключ не принят: сервер принял соединение и закрыл его без "
                                 "ответа · ключ неверный или истёк"),
                  QStringLiteral("key refused: the server took the connection and closed it "
                                 "without an answer · wrong or expired key"));
    case ConnectionFault::serverSilent:
      return L::t(QStringLiteral("сервер ключа молчит: соединение есть, ответа нет"),
                  QStringLiteral("key server silent: connected, but no answer"));
    // There is no default label, so a compiler that checks switches over enums can point at a
    // fault added later without a text. Until it gets one, it ends at the empty return below.
    case ConnectionFault::unknown:
      break;
  }
  return {};
}

// Unlike line(), this never comes back empty: an unknown fault gets the general text at the end.
// Every path adds droppedTail(), so a new case must add it too.
QString failure(const CoreLogFault& fault) {
  switch (fault.fault) {
    // The subject is left out here; only line() names the server.
    case ConnectionFault::keyServerDown:
      return L::t(QStringLiteral("Сервер этого ключа не отвечает."),
                  QStringLiteral("This key's server is not responding.")) +
             droppedTail();
    case ConnectionFault::reset:
      return L::t(QStringLiteral("Сервер ключа сразу сбросил соединение — он не настроен на "
                                 "этот ключ или сеть его блокирует."),
                  QStringLiteral("The key's server reset the connection at once — it is not set "
                                 "up for this key, or the network blocks it.")) +
             droppedTail();
    case ConnectionFault::closed:
      return L::t(QStringLiteral("Сервер ключа закрыл соединение при рукопожатии — на этом "
                                 "порту он не говорит по протоколу ключа или сеть его "
                                 "блокирует."),
                  QStringLiteral("The key's server closed the connection during the handshake — "
                                 "it does not speak the key's protocol on this port, or the "
                                 "network blocks it.")) +
             droppedTail();
    case ConnectionFault::tlsWrongName:
      return L::t(QStringLiteral("Сертификат сервера выдан на ") + fault.subject +
                      QStringLiteral(", а не на ") + fault.otherName +
                      QStringLiteral(": имя сервера в ключе неверное или кто-то вклинился в "
                                     "соединение."),
                  QStringLiteral("The server's certificate is for ") + fault.subject +
                      QStringLiteral(", not ") + fault.otherName +
                      QStringLiteral(": the key names the wrong server, or someone stands in "
                                     "between.")) +
             droppedTail();
    // The subject stands inside brackets that open in the translated text and close after it, so
    // both translations must end with the opening bracket.
    case ConnectionFault::tlsFailed:
      return L::t(QStringLiteral("Защищённое соединение с сервером ключа не установилось ("),
                  QStringLiteral("The secure connection to the key's server failed (")) +
             fault.subject + QStringLiteral(").") + droppedTail();
    case ConnectionFault::realityMismatch:
      return L::t(QStringLiteral("Сервер не подтвердил ключ REALITY — публичный ключ или short "
                                 "id в ссылке устарели. Импортируйте актуальную ссылку."),
                  QStringLiteral("The server did not prove this key's REALITY keys — the link's "
                                 "public key or short id is outdated. Import the current "
                                 "link.")) +
             droppedTail();
    case ConnectionFault::keyRefused:
      return L::t(QStringLiteral("Сервер не принял этот ключ — возможно, он неверный или истёк. "
                                 "Импортируйте актуальную ссылку."),
                  QStringLiteral("The server refused this key — it may be wrong or expired. "
                                 "Import the current link.")) +
             droppedTail();
    case ConnectionFault::serverSilent:
      return L::t(QStringLiteral("Сервер ключа принимает соединение, но не отвечает — он "
                                 "перегружен или сеть задерживает трафик."),
                  QStringLiteral("The key's server takes the connection but never answers — it "
                                 "is overloaded, or the network holds the traffic back.")) +
             droppedTail();
    case ConnectionFault::unknown:
      break;
  }
  // Reached for an unknown fault or one without a case: it says only that no traffic passes and
  // guesses no cause.
  return L::t(QStringLiteral("Туннель поднялся, но трафик через него не идёт."),
              QStringLiteral("The tunnel came up but no traffic passes through it.")) +
         droppedTail();
}

// A notice, not a failure: it takes no fault and has no droppedTail(), because the check may still
// pass and the connection stay up.
QString noDefaultRouteLine() {
  return L::t(QStringLiteral("у компьютера нет маршрута по умолчанию: ядро идёт к серверу ключа "
                             "по тем маршрутам, что есть · это не ошибка, если проверка пройдёт"),
              QStringLiteral("this computer has no default route: the core reaches the key's "
                             "server by the routes there are · not a fault if the check passes"));
}

// Expects a frame that is not empty; crashSummary() tests that before it calls.
QString crashFrame(const QString& frame, const QString& location) {
  QString text = L::t(QStringLiteral("в "), QStringLiteral("at ")) + frame;
  // Without a location the brackets are left out too: frame main.run gives "at main.run", and with
  // location a.go:7 it gives "at main.run (a.go:7)".
  if (!location.isEmpty()) {
    text += QStringLiteral(" (") + location + QLatin1Char(')');
  }
  return text;
}

QString crashSummary(const QString& header, const QString& frame, const QString& location) {
  // A location without a frame is dropped, since it has nothing to belong to. With header "panic:
  // x", frame main.run and location a.go:7 the English result is "panic: x · at main.run
  // (a.go:7)".
  if (frame.isEmpty()) {
    return header;
  }
  return header + QStringLiteral(" · ") + crashFrame(frame, location);
}

}  // namespace zanvi::fault_texts
