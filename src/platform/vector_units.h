#pragma once

// Versions of inner loops for vector units wider than the default target's:
// the compiler builds them one function at a time (the target attribute) and
// the processor's features choose one at run time.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define MORVEX_X86_DISPATCH 1
#else
#define MORVEX_X86_DISPATCH 0
#endif

namespace morvex {

enum class VectorUnit { kAvx2, kAvx512 };

// Whether this processor runs code built for `unit`; false wherever this build
// has no such versions.
inline bool ProcessorRuns(VectorUnit unit) {
#if MORVEX_X86_DISPATCH
  __builtin_cpu_init();
  return unit == VectorUnit::kAvx512 ? __builtin_cpu_supports("avx512f") != 0 : __builtin_cpu_supports("avx2") != 0;
#else
  static_cast<void>(unit);
  return false;
#endif
}

}  // namespace morvex
