// The program's own end and its seal: where the program image ends (from
// the executable's headers), whether the configuration block and trailing
// area follow it, and whether the block's recorded length and integrity
// value match the file (the shared definitions of sfx/sfx_block.h).
#pragma once
#include <cstdint>

namespace arj {

enum SealCheck {
    SealGood,         // sealed, and the file is the one the block describes
    SealAbsent,       // a plain stub: no block to check
    SealNoProgram,    // the executable's headers cannot be read
    SealDamaged,      // the trailing area or the block does not fit the program
    SealTruncated,    // the file (or a volume) ends before the recorded length
    SealWrongLength,  // the file is longer than the recorded length
    SealWrongIntegrity,
    SealStopped,      // the user stopped at a missing volume
};

// Reads the program's headers and, when the program is sealed, checks the
// whole file through the volume stream, which then knows the file's length.
// *archiveStart is where the archive may begin: right after the stub;
// *codePage gets the DOS code page of the names the block records (0 for
// none: a plain stub, or a program made before the page was recorded).
SealCheck CheckSeal(uint32_t* archiveStart, uint32_t* codePage);

}  // namespace arj
