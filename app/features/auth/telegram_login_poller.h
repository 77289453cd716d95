#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/core/api/backend_types.h"
#include "app/core/clock.h"

namespace zanvi {

class AuthState;
class TelegramLoginService;

// The logic of the Telegram wait sheet: polls the backend every 3 s, one poll at a time, until
// the code is confirmed, rejected or expired, or the sheet goes away. The sheet binds to it,
// closes with true on `confirmed()` and calls `close()` whenever it closes.
class TelegramLoginPoller : public QObject {
  Q_OBJECT
  Q_PROPERTY(zanvi::TelegramLoginPoller::State state READ state NOTIFY changed)
  Q_PROPERTY(QString code READ code CONSTANT)
  Q_PROPERTY(QString url READ url CONSTANT)
  Q_PROPERTY(QString botLabel READ botLabel CONSTANT)
  Q_PROPERTY(QString instructions READ instructions CONSTANT)
  Q_PROPERTY(QString waitingLine READ waitingLine CONSTANT)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)  // empty while waiting

 public:
  enum class State { waiting, confirmed, expired, rejected, closed };
  Q_ENUM(State)

  static constexpr std::chrono::milliseconds kTick{3000};

  TelegramLoginPoller(TelegramLoginService& service, AuthState& auth, TelegramLoginStart start,
                      Clock& clock = Clock::system(), QObject* parent = nullptr);
  ~TelegramLoginPoller() override;

  State state() const { return _state; }
  const QString& code() const { return _start.code; }
  const QString& url() const { return _start.url; }
  // "@" + bot name, or "Telegram" when the backend named none.
  QString botLabel() const;
  QString instructions() const;
  QString waitingLine() const;
  const std::optional<QString>& error() const { return _error; }
  QString errorText() const { return _error.value_or(QString()); }
  bool polling() const { return _ticker != nullptr; }
  // A poll's request is out; its answer has not been taken yet.
  bool pollInFlight() const { return _inFlight; }

  // The sheet is shown: start the 3 s ticks.
  Q_INVOKABLE void open();
  // The sheet closed in any way (cancel, dismissal, after confirmation): stop polling.
  Q_INVOKABLE void close();
  // One tick; the timer calls it, tests may too.
  QCoro::Task<void> tick();

 signals:
  void changed();
  // The sign-in was applied; the sheet closes with true.
  void confirmed();

 private:
  void stop();

  TelegramLoginService& _service;
  AuthState& _auth;
  TelegramLoginStart _start;
  Clock& _clock;
  std::unique_ptr<Clock::Ticker> _ticker;
  State _state = State::waiting;
  bool _shown = false;
  bool _inFlight = false;
  std::optional<QString> _error;
};

}  // namespace zanvi
