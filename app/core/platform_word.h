#pragma once

#include <QString>
#include <QSysInfo>

namespace zanvi {

// The platform the program runs on, as the version captions and the console name it:
// "windows", "linux".
inline QString platformWord() {
#if defined(Q_OS_WIN)
  return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
  return QStringLiteral("linux");
#else
  return QSysInfo::kernelType();
#endif
}

}  // namespace zanvi
