#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/api/backend_types.h"
#include "app/core/site_links.h"

namespace zanvi {

class ReferralsService;

// The referral sheet: one fetch per opening, the invitation link and its figures, copying and
// sharing through Telegram.
class ReferralPresenter : public QObject {
  Q_OBJECT
  Q_PROPERTY(Phase phase READ phase NOTIFY changed)
  Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
  Q_PROPERTY(QString linkText READ linkText NOTIFY changed)  // "—" without a code
  Q_PROPERTY(int invited READ invited NOTIFY changed)
  Q_PROPERTY(int paid READ paid NOTIFY changed)
  Q_PROPERTY(int daysEarned READ daysEarned NOTIFY changed)
  Q_PROPERTY(bool copied READ copied NOTIFY changed)

 public:
  // QML compares by ReferralPresenter.Ready etc.
  enum class Phase { Loading, Failed, Ready };
  Q_ENUM(Phase)

  struct Ports {
    std::function<void(const QUrl&)> openUrl;  // in the system's external application
    std::function<void(const QString&)> copyText;
  };

  ReferralPresenter(std::unique_ptr<ReferralsService> service, SiteLinks links, Ports ports,
                    QObject* parent = nullptr);
  ~ReferralPresenter() override;

  Phase phase() const;
  bool hasLink() const { return link().has_value(); }
  QString linkText() const { return link().value_or(QStringLiteral("—")); }
  int invited() const { return _info ? _info->totalInvited : 0; }
  int paid() const { return _info ? _info->totalRewarded : 0; }
  int daysEarned() const { return _info ? _info->daysEarned : 0; }
  bool copied() const { return _copied; }

  // The sheet opened: fetch the invitation once.
  Q_INVOKABLE void fetch();
  Q_INVOKABLE void copy();
  Q_INVOKABLE void share();

 signals:
  void changed();

 private:
  QCoro::Task<void> runFetch();
  std::optional<QString> link() const;

  std::unique_ptr<ReferralsService> _service;
  SiteLinks _links;
  Ports _ports;
  bool _fetching = false;
  bool _failed = false;
  std::optional<ReferralInfo> _info;
  bool _copied = false;
};

}  // namespace zanvi
