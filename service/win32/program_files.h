#pragma once

#include <string>

namespace zanvi::service {

// Whether `program` lies inside `folder`, both taken at their final paths
// (links resolved), compared without regard to case. A path that cannot be
// resolved never counts as inside.
bool isInsideFolder(const std::wstring& folder, const std::wstring& program);

// Whether `program` lies under the 64-bit Program Files folder: a service
// that runs as SYSTEM must not run a file an ordinary user can replace.
bool isUnderProgramFiles(const std::wstring& program);

}  // namespace zanvi::service
