#pragma once

#include "app/core/fx/fx_ports.h"

// The sound module: the SoundPort over Qt Multimedia, built as a library of its own
// (zanvivpn-sound) that lies beside the program. The app loads it only when the effects start,
// after the first frame, so Qt Multimedia and the audio system's libraries are no part of the
// program's start.
namespace zanvi {

// The module's file (as the build names it), and its one entry: a new port, owned by the
// caller.
#ifdef _WIN32
inline constexpr char kSoundModuleFile[] = "zanvivpn-sound.dll";
#else
inline constexpr char kSoundModuleFile[] = "zanvivpn-sound.so";
#endif
inline constexpr char kSoundModuleFactory[] = "zanvi_create_sound_port";
using SoundModuleFactory = SoundPort* (*)();

}  // namespace zanvi
