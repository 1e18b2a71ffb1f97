// SPDX-License-Identifier: MIT
#include "codec/cpu_features.h"

#if PCMZ_HAS_X86_VARIANTS

namespace pcmz::variants {

// Each query asks the compiler's builtin about the running CPU and turns its int, nonzero but not
// necessarily 1, into a bool.
bool ssse3_runs_here()
{
    return __builtin_cpu_supports("ssse3") != 0;
}

bool avx2_runs_here()
{
    return __builtin_cpu_supports("avx2") != 0;
}

bool avx512_runs_here()
{
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vbmi") != 0;
}

} // namespace pcmz::variants

#endif
