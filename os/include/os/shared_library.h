#pragma once

#include <string>

namespace zanvi::os {

// A system library opened when first needed rather than with the program, for what only some
// runs use. Linux only (dlopen by its soname); Windows programs link their libraries. The
// library is never closed, so what is bound from it stays valid for the whole run.
class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Points `out` at the named function; false when the library did not open or lacks it.
  template <typename F>
  bool bind(const char* name, F& out) {
    out = reinterpret_cast<F>(symbol(name));
    return out != nullptr;
  }
  // Why the library did not open or the last bind failed; empty while all went well.
  const std::string& failure() const { return _failure; }

 private:
  void* symbol(const char* name);

  void* _handle;
  std::string _failure;
};

}  // namespace zanvi::os
