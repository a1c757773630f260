#pragma once
// Eight float lanes in one AVX register, for the files compiled for AVX2 or
// AVX-512 only: what they define stays local to each of them.
#include <immintrin.h>

namespace {

typedef float Octet __attribute__((vector_size(32)));

// The Octet operations an instruction set gives the kernels (lane_kernels.h).
struct OctetOps {
    static Octet vmin(Octet a, Octet b) { return (Octet)_mm256_min_ps((__m256)a, (__m256)b); }
    static Octet vmax(Octet a, Octet b) { return (Octet)_mm256_max_ps((__m256)a, (__m256)b); }
    static Octet vsqrt(Octet a) { return (Octet)_mm256_sqrt_ps((__m256)a); }
};

}  // namespace
