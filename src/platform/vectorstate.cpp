/*
 * Clears the upper halves of the AVX registers on x86 under GCC or Clang, testing once per process
 * whether the processor has AVX; elsewhere it does nothing.
 */
#include "platform/vectorstate.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace hv {
namespace {
__attribute__((target("avx"))) void zeroUpperHalves() {
    _mm256_zeroupper();
}
} // namespace

void ClearVectorState() {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) zeroUpperHalves();
}
} // namespace hv
#else
namespace hv {
void ClearVectorState() {}
} // namespace hv
#endif
