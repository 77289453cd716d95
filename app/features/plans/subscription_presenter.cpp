/*
 * Builds the period chips and plan cards from a fixed plan list and the price catalogue, and
 * carries out the presses on them. Prices, labels and tags are worked out anew on each read from
 * the chosen period, the day count, the plan being bought and the ports, so the views must read
 * again on changed(), which the sources' own signals also trigger. Pressing a paid plan starts a
 * coroutine that requests an invoice, reports the outcome and opens the payment link; a signed-out
 * user is sent to sign in instead.
 */
#include "app/features/plans/subscription_presenter.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "app/core/api/api_errors.h"
#include "app/core/fx/app_fx.h"
#include "app/core/l10n/l.h"
#include "app/features/home/key_failures.h"

namespace zanvi {

namespace {

// The id must be in lower case, because currentPlan() lowers the account's plan before the two are
// compared. A list with fewer than five features ends in null pairs, which card() skips.
struct PlanDef {
  const char* id;
  const char* name;
  bool popular;
  std::array<std::pair<const char*, const char*>, 5> features;  // Russian, English; null: none
};

// The screen's own list, in display order.
const std::array<PlanDef, 3> kPlans = {{
    {"free",
     "Free",
     false,
     {{{"1 устройство", "1 device"},
       {"Базовые серверы", "Basic servers"},
       {"Средняя скорость", "Average speed"},
       {"Без рекламы, 2 ГБ трафика в день", "No ads, 2 GB of traffic per day"},
       {nullptr, nullptr}}}},
    {"plus",
     "Plus",
     true,
     {{{"5 устройств одновременно", "5 devices at once"},
       {"Максимальная скорость", "Maximum speed"},
       {"Все серверы, включая новые", "All servers, including new ones"},
       {"Защита от DNS-утечек", "DNS leak protection"},
       {"Приоритетная поддержка", "Priority support"}}}},
    {"premium",
     "Premium",
     false,
     {{{"Всё из Plus, 10 устройств", "Everything in Plus, 10 devices"},
       {"Приоритет на новых локациях", "Priority on new locations"},
       {"Reality — для сетей с DPI", "Reality — for networks with DPI"},
       {"Личная поддержка в чате", "Personal chat support"},
       {nullptr, nullptr}}}},
}};

// Gives null for an id outside the list. nameOf() then shows the id itself, while card() needs a
// listed one.
const PlanDef* findPlan(const QString& id) {
  for (const PlanDef& plan : kPlans) {
    if (id == QLatin1String(plan.id)) {
      return &plan;
    }
  }
  return nullptr;
}

QString nameOf(const QString& id) {
  const PlanDef* plan = findPlan(id);
  return plan != nullptr ? QString::fromUtf8(plan->name) : id;
}

QString money(double dollars) {
  return QStringLiteral("$") + QString::number(dollars, 'f', 2);
}

}  // namespace

SubscriptionPresenter::SubscriptionPresenter(Deps deps, Ports ports, const QList<QObject*>& sources,
                                             QObject* parent)
    : QObject(parent), _fx(deps.fx), _ui(deps.ui), _ports(std::move(ports)) {
  for (QObject* source : sources) {
    // The sources are plain QObjects of different classes, so the signal is looked up by name at
    // run time; the compiler does not check that a source has changed().
    QObject::connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
  }
}

// Empty means signed out, and callers use it as that test. A signed-in account without a plan
// counts as free: " Plus " gives "plus", and blank text gives "free".
std::optional<QString> SubscriptionPresenter::currentPlan() const {
  if (!_ports.signedIn || !_ports.signedIn()) {
    return std::nullopt;
  }
  const QString plan = _ports.plan ? _ports.plan().trimmed().toLower() : QString();
  return plan.isEmpty() ? QStringLiteral("free") : plan;
}

QVariantList SubscriptionPresenter::periods() const {
  QVariantList chips;
  for (PlanPeriod period : kPlanPeriods) {
    const int discount = PlansCatalog::discountPercent(period);
    // The last percent sign survives because arg replaces only a % followed by a number: 17 gives
    // "−17%". Zero gives an empty text.
    chips << QVariant::fromValue(PeriodChip{
        PlansCatalog::label(period),
        discount > 0 ? QStringLiteral("−%1%").arg(discount) : QString(), period == _period});
  }
  return chips;
}

QString SubscriptionPresenter::priceOf(const QString& id) const {
  if (!PlansCatalog::isPlan(id)) {
    return QStringLiteral("$0");
  }
  // By days the card shows the full sum for the chosen days. For the other periods it shows the
  // price of one month, and the subline carries the sum for the period.
  if (_period == PlanPeriod::days) {
    return money(PlansCatalog::total(id, _period, _days));
  }
  return money(PlansCatalog::perMonth(id, _period, _days));
}

QString SubscriptionPresenter::sublineOf(const QString& id) const {
  QString text;
  if (!PlansCatalog::isPlan(id)) {
    text = L::t("навсегда · карта не нужна", "forever · no card needed");
  } else if (_period == PlanPeriod::days) {
    // The total for a single day serves as the daily rate, whatever day count is chosen.
    text = PlansCatalog::forPeriod(_period, _days) + QStringLiteral(" · ") +
           money(PlansCatalog::total(id, PlanPeriod::days, 1)) + L::t(" в день", " per day");
  } else if (_period == PlanPeriod::month) {
    text = L::t("/мес · помесячно, без скидки", "/mo · monthly, no discount");
  } else {
    text = L::t("/мес · ", "/mo · ") + money(PlansCatalog::total(id, _period)) +
           QStringLiteral(" ") + PlansCatalog::forPeriod(_period);
  }
  return text.toUpper();
}

QString SubscriptionPresenter::buttonLabelOf(const QString& id) const {
  const QString name = nameOf(id);
  const auto current = currentPlan();
  if (!PlansCatalog::isPlan(id)) {
    if (!current) {
      return L::t("Начать бесплатно", "Start for free");
    }
    return *current == id ? L::t("Текущий тариф", "Current plan")
                          : L::t("Базовый тариф", "Basic plan");
  }
  // An empty optional differs from every id, so a signed-out user reads "Get" just like the holder
  // of another plan.
  if (current != id) {
    return L::t("Оформить ", "Get ") + name;
  }
  QString label = L::t("Продлить ", "Extend ") + name;
  const auto expiry = _ports.planExpiresAt ? _ports.planExpiresAt() : std::nullopt;
  if (expiry && expiry->isValid()) {
    const QDateTime now = _ports.now ? _ports.now() : QDateTime::currentDateTimeUtc();
    const qint64 ms = now.msecsTo(*expiry);
    // A started day counts as a whole one: 36 hours are 129600000 ms, which is 1.5 days and shows
    // as 2. An expiry that is reached or past gives 0.
    const qint64 left = ms < 1 ? 0 : qint64(std::ceil(double(ms) / 86400000.0));
    label += L::t(QStringLiteral(" · осталось %1 дн.").arg(left),
                  QStringLiteral(" · %1 days left").arg(left));
  }
  return label;
}

PlanCard SubscriptionPresenter::card(const QString& id) const {
  // The id must be listed in kPlans, since the result is dereferenced untested; cards() takes its
  // ids from that list.
  const PlanDef& plan = *findPlan(id);
  const auto current = currentPlan();
  const bool mine = current == id;
  const bool paid = PlansCatalog::isPlan(id);

  PlanCard card;
  card.id = id;
  card.name = QString::fromUtf8(plan.name);
  card.popular = plan.popular;
  // Ownership goes before popularity, here and for the frame below: a Plus user sees "your plan"
  // in the own frame, though the popular field stays true.
  if (mine) {
    card.tag = PlanTag::Yours;
    card.tagText = L::t("ваш тариф", "your plan");
  } else if (plan.popular) {
    card.tag = PlanTag::Popular;
    card.tagText = L::t("популярный", "popular");
  }
  card.price = priceOf(id);
  card.subline = sublineOf(id);
  for (const auto& [ru, en] : plan.features) {
    if (ru != nullptr) {
      card.features << L::t(QString::fromUtf8(ru), QString::fromUtf8(en));
    }
  }
  card.button = PlanButton::Purchase;
  card.actionable = true;
  // Agrees with press(), which acts on the free plan only while nobody is signed in.
  if (!paid) {
    card.button = current ? PlanButton::Outline : PlanButton::Start;
    card.actionable = !current;
  }
  card.buttonLabel = buttonLabelOf(id);
  card.busy = _buying == id;
  if (mine) {
    card.frame = PlanFrame::Own;
  } else if (plan.popular) {
    card.frame = PlanFrame::Featured;
  }
  return card;
}

QList<PlanCard> SubscriptionPresenter::cards() const {
  QList<PlanCard> cards;
  for (const PlanDef& plan : kPlans) {
    cards << card(QString::fromLatin1(plan.id));
  }
  return cards;
}

QVariantList SubscriptionPresenter::plans() const {
  QVariantList list;
  for (const PlanCard& card : cards()) {
    list << QVariant::fromValue(card);
  }
  return list;
}

void SubscriptionPresenter::selectPeriod(int index) {
  // The index is a chip's place in periods(), which walks the same kPlanPeriods, so both must keep
  // one order. An index out of range is ignored.
  if (index < 0 || index >= int(kPlanPeriods.size())) {
    return;
  }
  _fx.select();
  _period = kPlanPeriods[std::size_t(index)];
  emit changed();
}

void SubscriptionPresenter::setDays(int days) {
  const int clamped = std::clamp(days, kMinDays, kMaxDays);
  // Compared after clamping, so once a limit is held, further values beyond it signal nothing.
  if (clamped != _days) {
    _days = clamped;
    emit changed();
  }
}

ViewContextPtr SubscriptionPresenter::viewOf(QObject* item) const {
  return _ports.viewContext ? _ports.viewContext(item) : std::make_shared<ItemViewContext>(item);
}

void SubscriptionPresenter::press(const QString& planId, QObject* item) {
  // A pending purchase blocks only its own plan. While Plus waits for its invoice, Premium can
  // still be pressed and then takes over _buying.
  if (_buying == planId) {
    return;
  }
  if (!PlansCatalog::isPlan(planId)) {
    if (!currentPlan()) {
      [[maybe_unused]] auto task = _ui.pushRoute(viewOf(item), QStringLiteral("/register"));
    }
    return;
  }
  [[maybe_unused]] auto task = purchase(planId, viewOf(item));
}

void SubscriptionPresenter::openRefundPolicy() {
  if (_ports.openUrl) {
    _ports.openUrl(_ports.refundPolicyUrl);
  }
}

// Both parameters are taken by value, so the coroutine owns them after it suspends, when the
// caller's arguments may be gone.
QCoro::Task<void> SubscriptionPresenter::purchase(QString planId, ViewContextPtr view) {
  const QString name = nameOf(planId);
  if (!currentPlan()) {
    _ui.showSnack(
        view,
        SnackSpec{L::t("Войдите в аккаунт, чтобы оформить ", "Sign in to get ") + name, {}, {}});
    // The purchase ends with the login route and does not resume after signing in; the user
    // presses the button again. No member is touched after this wait, so it needs no check that
    // the presenter still exists.
    co_await _ui.pushRoute(view, QStringLiteral("/login"));
    co_return;
  }

  QPointer<SubscriptionPresenter> self(this);
  _buying = planId;
  emit changed();

  const bool byDays = _period == PlanPeriod::days;
  std::optional<InvoiceResult> invoice;
  // C++ does not allow co_await inside a catch handler, so the handlers only record what happened
  // and the login route is pushed further down.
  bool signInAgain = false;
  QString failure;
  try {
    // The day count goes along only when buying by days; for the other periods it is left empty.
    invoice = co_await _ports.createInvoice(byDays ? std::optional<int>(_days) : std::nullopt,
                                            PlansCatalog::periodName(_period), planId);
  } catch (const AuthRequiredException&) {
    signInAgain = true;
  } catch (const std::exception& e) {
    failure = humanizeError(e);
  }
  // Must come before any use of a member, as the presenter may have been destroyed during the
  // wait.
  if (!self) {
    co_return;
  }
  // A later purchase of another plan owns the busy mark from then on.
  if (_buying == planId) {
    _buying.reset();
    emit changed();
  }
  // Tested only after the busy mark is cleared, so that a card does not stay busy because its view
  // went away. Without the view no message is shown, and neither the payment link nor the login
  // route is opened.
  if (!view->mounted()) {
    co_return;
  }
  if (invoice) {
    _fx.select();
    _ui.showSnack(view,
                  SnackSpec{L::t(QStringLiteral("Счёт на %1 создан — оплата в браузере"),
                                 QStringLiteral("Invoice for %1 created — pay in the browser"))
                                .arg(money(invoice->amountUsd)),
                            {},
                            {}});
    if (_ports.openUrl) {
      _ports.openUrl(QUrl(invoice->paymentLink));
    }
  } else if (signInAgain) {
    co_await _ui.pushRoute(view, QStringLiteral("/login"));
  } else {
    _fx.error();
    _ui.showSnack(view, SnackSpec{failure, {}, {}});
  }
}

}  // namespace zanvi
