#pragma once

#include <cstddef> // defines __GLIBC__ where the C library is glibc

/** Marks a function whose loops vectorise: GCC compiles it once per instruction set, AVX-512
    (sixteen float lanes), AVX2 (eight) and the x86-64 baseline (four), and the loader picks the
    widest the processor has. The engine is built without multiply-add contraction, so every clone
    computes the same bits. Defining KLEV_NO_AVX512_CLONES (for processors that lower their clock
    for 512-bit work) or KLEV_NO_VECTOR_CLONES (baseline only) narrows the set, which also lets one
    machine check each path. Use it on free functions called once per block or per run, never per
    sample: each call goes through the loader's choice.
    (Not under ThreadSanitizer: the clones' resolver runs before its runtime is up. Only with
    glibc: the loader's choice is an ifunc, which musl and Windows do not have.) */
#if defined(KLEV_NO_AVX512_CLONES)
#define KLEV_VECTOR_CLONE_TARGETS "avx2", "default"
#else
#define KLEV_VECTOR_CLONE_TARGETS "arch=x86-64-v4", "avx2", "default"
#endif

#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && defined(__GLIBC__)                   \
    && ! defined(__SANITIZE_THREAD__) && ! defined(KLEV_NO_VECTOR_CLONES)
#define KLEV_VECTOR_CLONES __attribute__ ((target_clones (KLEV_VECTOR_CLONE_TARGETS)))
#else
#define KLEV_VECTOR_CLONES
#endif
