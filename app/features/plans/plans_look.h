#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace zanvi {

// What the plans tab draws: its period chips and plan cards.

// How a plan card is drawn, named for the view that compares by them (QML reads
// PlanLook.Featured, PlanLook.Purchase…).
namespace plan_enums {
Q_NAMESPACE

// The card's outline: the user's own plan (cream), the featured popular one (red), or plain
// (grey).
enum class PlanFrame { Plain, Own, Featured };
Q_ENUM_NS(PlanFrame)

// The small tag beside the name.
enum class PlanTag { None, Yours, Popular };
Q_ENUM_NS(PlanTag)

// The button: outlined (the free plan once an account holds one), start (cream: start for free)
// or purchase (red: buy or extend).
enum class PlanButton { Outline, Start, Purchase };
Q_ENUM_NS(PlanButton)

}  // namespace plan_enums

using plan_enums::PlanButton;
using plan_enums::PlanFrame;
using plan_enums::PlanTag;

// One period chip: "By days", "1 month"…, its discount ("−17%" or empty) and whether it is chosen.
struct PeriodChip {
  Q_GADGET
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString discount MEMBER discount)
  Q_PROPERTY(bool selected MEMBER selected)

 public:
  QString label;
  QString discount;
  bool selected = false;
};

// One plan card as the view draws it.
struct PlanCard {
  Q_GADGET
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(bool popular MEMBER popular)
  // The enums go to the view as ints: Qt 6.4's compiled bindings fail to read an enum-typed
  // property of a value type ("Type error"). The view still compares them by PlanLook's names.
  Q_PROPERTY(int tag READ tagValue)
  Q_PROPERTY(QString tagText MEMBER tagText)
  Q_PROPERTY(QString price MEMBER price)
  Q_PROPERTY(QString subline MEMBER subline)
  Q_PROPERTY(QStringList features MEMBER features)
  Q_PROPERTY(int button READ buttonValue)
  Q_PROPERTY(QString buttonLabel MEMBER buttonLabel)
  Q_PROPERTY(bool actionable MEMBER actionable)
  Q_PROPERTY(bool busy MEMBER busy)
  Q_PROPERTY(int frame READ frameValue)

 public:
  QString id;
  QString name;
  bool popular = false;
  PlanTag tag = PlanTag::None;
  QString tagText;
  QString price;
  QString subline;
  QStringList features;
  PlanButton button = PlanButton::Purchase;
  QString buttonLabel;
  bool actionable = false;
  bool busy = false;
  PlanFrame frame = PlanFrame::Plain;

  int tagValue() const { return static_cast<int>(tag); }
  int buttonValue() const { return static_cast<int>(button); }
  int frameValue() const { return static_cast<int>(frame); }
};

}  // namespace zanvi
