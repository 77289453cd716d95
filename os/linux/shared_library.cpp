/*
 * Loads a shared library on construction and looks up symbols in it, keeping the loader's message
 * when either step fails.
 */
#include "os/shared_library.h"

#include <dlfcn.h>

namespace zanvi::os {
namespace {

std::string lastError(const char* fallback) {
  // dlerror clears its message once read, so it is called once and the result kept.
  const char* why = dlerror();
  return why != nullptr ? why : fallback;
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname) : _handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
  if (_handle == nullptr) {
    _failure = lastError(soname);
  }
}

void* SharedLibrary::symbol(const char* name) {
  if (_handle == nullptr) {
    return nullptr;
  }
  // dlsym also searches the libraries this one depends on.
  void* found = dlsym(_handle, name);
  if (found == nullptr) {
    _failure = lastError(name);
  }
  return found;
}

}  // namespace zanvi::os
