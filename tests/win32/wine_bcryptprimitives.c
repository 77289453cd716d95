// bcryptprimitives.dll for Wine 8, which lacks it: the Go runtime of the real core loads
// ProcessPrng from the system folder before anything else and stops without it. Windows 10 and
// later have the real one; tools/windows-tests puts this one into its own Wine prefix only.

#include <windows.h>

#include <bcrypt.h>

__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
  // The system's generator in slices: BCryptGenRandom takes a 32-bit length.
  while (size > 0) {
    const ULONG slice = size > 0x40000000u ? 0x40000000u : (ULONG)size;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, data, slice, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return FALSE;
    }
    data += slice;
    size -= slice;
  }
  return TRUE;
}
