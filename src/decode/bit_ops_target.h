// The fast loops in two builds: the plain one, and on x86 one for
// processors with BMI1, BMI2 and LZCNT, chosen when the loop starts.  With
// them the compiler gives the bit buffer's variable shifts as shlx/shrx
// (three operands, no count register and no flags, which frees registers
// on a 32-bit build), the counts of leading ones as lzcnt and the masks of
// extra bits as bzhi; every such processor has SSE2, which gives a 32-bit
// build the 8-byte moves of the match copy as single loads and stores.  The same source compiles to both; nothing but speed
// differs.  A program that wants the smallest code (the self-extracting
// stub) defines ARJ_DECODE_NO_BMI2 and keeps the plain build alone.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && !defined(ARJ_DECODE_NO_BMI2)
#define ARJ_DECODE_BMI2 1
#define ARJ_BMI2_TARGET __attribute__((target("bmi,bmi2,lzcnt,sse2")))
#else
#define ARJ_DECODE_BMI2 0
#endif

namespace arj {

// True on a processor that runs the BMI2 build (asked once).
bool ProcessorHasBmi2();

}  // namespace arj
