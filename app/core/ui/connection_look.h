#pragma once

#include <QObject>

namespace zanvi {

// How the views show the connection, named for the views that compare by them (QML reads
// ConnectionLook.Green, ConnectionLook.Happy…).
namespace look_enums {
Q_NAMESPACE

// The colour of the surfaces: red (not protected, or failed), amber (connecting), green
// (protected).
enum class Tone { Red, Amber, Green };
Q_ENUM_NS(Tone)

// The mascot's mood: idle, working (connecting), happy (protected), error.
enum class Mood { Idle, Working, Happy, Error };
Q_ENUM_NS(Mood)

}  // namespace look_enums

using look_enums::Mood;
using look_enums::Tone;

}  // namespace zanvi
