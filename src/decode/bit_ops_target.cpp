// Whether the processor runs the fast loops' BMI2 build.
#include "decode/bit_ops_target.h"

#if ARJ_DECODE_BMI2
#include <cpuid.h>
#endif

namespace arj {

namespace {

bool DetectBmi2() {
#if ARJ_DECODE_BMI2
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned bmi1 = 1u << 3, bmi2 = 1u << 8;  // ebx
    if ((ebx & bmi1) == 0 || (ebx & bmi2) == 0) return false;
    if (!__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned lzcnt = 1u << 5;  // ecx
    return (ecx & lzcnt) != 0;
#else
    return false;
#endif
}

}  // namespace

bool ProcessorHasBmi2() {
    static const bool has = DetectBmi2();
    return has;
}

}  // namespace arj
