#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include "app/core/ui/connection_look.h"
#include "app/core/ui/view_context.h"
#include "app/core/vpn/vpn_models.h"

namespace zanvi {

class AppFx;
class AppPrefs;
class ConnectFlow;
class ConsoleLog;
class NavState;
class VpnService;

// One line of the home screen's console, as drawn: its mark and colour follow the entry's tone.
struct ConsoleLine {
  Q_GADGET
  Q_PROPERTY(QString time MEMBER time)  // "HH:mm:ss", local
  Q_PROPERTY(QString mark MEMBER mark)  // "·", "+", "~" or "!"
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(bool warning MEMBER warning)
  Q_PROPERTY(bool failure MEMBER failure)
  Q_PROPERTY(bool newest MEMBER newest)

 public:
  QString time;
  QString mark;
  QString text;
  bool warning = false;
  bool failure = false;
  bool newest = false;

  friend bool operator==(const ConsoleLine&, const ConsoleLine&) = default;
};

// Everything the home screen and the shell's status block show, derived from the shared
// objects, and the actions behind their buttons. The views only draw it.
class HomePresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(Mode mode READ modeValue NOTIFY modeChanged)
  Q_PROPERTY(zanvi::look_enums::Tone tone READ tone NOTIFY toneChanged)
  Q_PROPERTY(QString statusWord READ statusWord NOTIFY statusWordChanged)
  Q_PROPERTY(QString timerText READ timerText NOTIFY timerTextChanged)  // empty unless connected
  Q_PROPERTY(QString subline READ subline NOTIFY sublineChanged)
  // The subline in two parts, drawn side by side: what may be cut short, and the exit address
  // after it (" · EXIT …" while connected with one, else empty), which never is.
  Q_PROPERTY(QString sublineLead READ sublineLead NOTIFY sublineLeadChanged)
  Q_PROPERTY(QString sublineExit READ sublineExit NOTIFY sublineExitChanged)
  Q_PROPERTY(QString chipCode READ chipCode NOTIFY chipCodeChanged)
  Q_PROPERTY(QString chipTitle READ chipTitle NOTIFY chipTitleChanged)
  Q_PROPERTY(QString chipSubline READ chipSubline NOTIFY chipSublineChanged)
  Q_PROPERTY(bool pickable READ pickable NOTIFY pickableChanged)
  Q_PROPERTY(QString metricLabel READ metricLabel NOTIFY metricLabelChanged)
  Q_PROPERTY(QString metricValue READ metricValue NOTIFY metricValueChanged)
  Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY buttonLabelChanged)
  Q_PROPERTY(bool buttonSolid READ buttonSolid NOTIFY buttonSolidChanged)
  Q_PROPERTY(
      QString buttonIcon READ buttonIcon NOTIFY buttonIconChanged)  // "power", "refresh" or ""
  Q_PROPERTY(bool guestHint READ guestHint NOTIFY guestHintChanged)
  // The VPN dropped and the kill switch keeps the internet blocked: the main button reconnects
  // and a second one disconnects, which lifts the block.
  Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)
  Q_PROPERTY(QString planTag READ planTag NOTIFY planTagChanged)
  Q_PROPERTY(zanvi::look_enums::Mood mascotMood READ mascotMood NOTIFY mascotMoodChanged)
  Q_PROPERTY(double brandStrength READ brandStrength NOTIFY brandStrengthChanged)
  // The shell's status block and account row.
  Q_PROPERTY(QString sideStatus READ sideStatus NOTIFY sideStatusChanged)
  Q_PROPERTY(QString sideServer READ sideServer NOTIFY sideServerChanged)
  Q_PROPERTY(bool guest READ guest NOTIFY guestChanged)
  Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY accountTitleChanged)
  Q_PROPERTY(QString accountSubline READ accountSubline NOTIFY accountSublineChanged)
  // The console's last lines, as many as the widest layout shows, each a ConsoleLine, and how
  // many of them the narrow layout shows now.
  Q_PROPERTY(QVariantList consoleTail READ consoleTail NOTIFY consoleTailChanged)
  Q_PROPERTY(int narrowConsoleCount READ narrowConsoleCount NOTIFY narrowConsoleCountChanged)
  Q_PROPERTY(int wideConsoleCount READ wideConsoleCount CONSTANT)

 public:
  // What the screen shows of the connection (QML compares by HomePresenter.Connected etc.).
  enum class Mode { Ready, Connecting, Connected, Error };
  Q_ENUM(Mode)

  // The catalogue and account facts the screen reads, and how it starts a flow for a view.
  struct Ports {
    std::function<std::optional<VpnServerInfo>()> selectedServer;
    std::function<std::optional<int>(const QString& id)> latencyOf;
    std::function<bool()> guest;
    std::function<QString()> plan;   // empty when none
    std::function<QString()> email;  // empty when none
    std::function<ViewContextPtr(QObject* item)> viewContext;
    std::function<void(ViewContextPtr view)> pushLogin;
  };

  struct Deps {
    VpnService& vpn;
    ConnectFlow& flow;
    AppPrefs& prefs;
    AppFx& fx;
    NavState& nav;
    ConsoleLog& console;
  };

  // `sources` are the objects whose `changed()` makes the views redraw (auth, catalogue).
  HomePresenter(Deps deps, Ports ports, const QList<QObject*>& sources, QObject* parent = nullptr);

  Mode modeValue() const;
  Tone tone() const;
  QString statusWord() const;
  QString timerText() const;
  QString subline() const;
  QString sublineLead() const;
  QString sublineExit() const;
  QString chipCode() const;
  QString chipTitle() const;
  QString chipSubline() const;
  bool pickable() const;
  QString metricLabel() const;
  QString metricValue() const;
  QString buttonLabel() const;
  bool buttonSolid() const;
  QString buttonIcon() const;
  bool guestHint() const;
  bool blocked() const;
  QString planTag() const;
  Mood mascotMood() const;
  double brandStrength() const;
  QString sideStatus() const;
  QString sideServer() const;
  bool guest() const;
  QString accountTitle() const;
  QString accountSubline() const;

  static constexpr int kWideConsoleCount = 10;
  QVariantList consoleTail() const;
  int wideConsoleCount() const { return kWideConsoleCount; }
  // 4 when connected, 6 otherwise.
  int narrowConsoleCount() const;
  // The main button: connect, cancel, retry or disconnect by mode, for the view `item`.
  Q_INVOKABLE void mainAction(QObject* item);
  // The blocked state's second button: disconnect, lifting the block.
  Q_INVOKABLE void disconnectAction(QObject* item);
  // The server chip: to the Servers tab while a server may be picked.
  Q_INVOKABLE void openServers();
  // The account row of the side column.
  Q_INVOKABLE void openAccount(QObject* item);
  // "1023 B", "1 KB", "1.0 MB", "1.00 GB" (in the interface language).
  static QString formatBytes(qint64 bytes);
  // "04:07" below an hour, "1:04:07" from one hour on.
  static QString formatElapsed(qint64 ms);

 signals:
  void modeChanged();
  void toneChanged();
  void statusWordChanged();
  void timerTextChanged();
  void sublineChanged();
  void sublineLeadChanged();
  void sublineExitChanged();
  void chipCodeChanged();
  void chipTitleChanged();
  void chipSublineChanged();
  void pickableChanged();
  void metricLabelChanged();
  void metricValueChanged();
  void buttonLabelChanged();
  void buttonSolidChanged();
  void buttonIconChanged();
  void guestHintChanged();
  void blockedChanged();
  void planTagChanged();
  void mascotMoodChanged();
  void brandStrengthChanged();
  void sideStatusChanged();
  void sideServerChanged();
  void guestChanged();
  void accountTitleChanged();
  void accountSublineChanged();
  void consoleTailChanged();
  void narrowConsoleCountChanged();

 private slots:
  // Reads every property anew and signals only those whose value moved: a source's change
  // (the service's one-second tick among them) redraws what it changed, not the whole screen.
  void notifyChanges();

 private:
  std::optional<VpnServerInfo> currentServer() const;
  std::optional<VpnServerInfo> chipServer() const;
  QString protocolText(const VpnServerInfo& server) const;
  std::optional<QString> errorText() const;
  bool flowBusy() const;

  VpnService& _vpn;
  ConnectFlow& _flow;
  AppPrefs& _prefs;
  AppFx& _fx;
  NavState& _nav;
  ConsoleLog& _console;
  Ports _ports;
  QVariantList _shown;  // the last value of each property, in declaration order
};

}  // namespace zanvi
