// SPDX-License-Identifier: MIT
// Which processor builds this target has (SSSE3, AVX2 and AVX-512, on x86 with a
// compiler that builds them per function), and whether the running
// processor has each: asked here once, by the codec's dispatchers and by
// pcmz's text kernels alike.
#ifndef PCMZ_CPU_FEATURES_H
#define PCMZ_CPU_FEATURES_H

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PCMZ_HAS_X86_VARIANTS 1
#else
#define PCMZ_HAS_X86_VARIANTS 0
#endif

namespace pcmz::variants {

#if PCMZ_HAS_X86_VARIANTS
[[nodiscard]] bool ssse3_runs_here();
[[nodiscard]] bool avx2_runs_here();
// AVX-512 F, BW and VBMI: the byte-table builds need all three.
[[nodiscard]] bool avx512_runs_here();
#endif

} // namespace pcmz::variants

#endif
