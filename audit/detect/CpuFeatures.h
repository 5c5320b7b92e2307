#pragma once

namespace quernal {

// Whether this CPU runs AVX2 code. The searches build their 32-byte loops for AVX2 alone and
// ask this before using them, so that the program itself runs on any x86-64.
inline bool HasAvx2()
{
#if defined(__x86_64__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

} // namespace quernal
