/*
 * Maps each engine status to a fixed phrase through a single switch, with a general phrase for
 * numbers it does not know. It keeps no state and calls nothing, so it can be used at any point,
 * also after the engine's session has ended.
 */
#include "status_messages.h"

#include "arjengine.h"

namespace arjx {

// The result is a string literal: it lives as long as the program, is never null and must not be
// freed. The phrases start in lower case and have no final full stop, so that they can stand
// inside a longer message.
const char* StatusMessage(uint32_t status) {
    switch (status) {
        case StatusOk: return "no error";
        // ReportSelfExtractingStatus does not use this phrase: there the same status means that
        // the support library is missing.
        case StatusNotFound: return "file not found";
        case StatusFileError: return "a file could not be opened, created, read, written, renamed or deleted";
        case StatusSizeError: return "the size of the archive could not be read";
        case StatusNoMemory: return "out of memory";
        case StatusWriteShort: return "a write was cut short: the disk may be full";
        case StatusLibraryIncomplete: return "the support library VkVod40.vkl lacks a function the engine needs";
        case StatusCancelled: return "operation cancelled";
        case StatusDirectoryExists: return "the archive already holds a directory of that name";
        case StatusBadDirectoryName: return "the directory name is not allowed in an archive";
        case StatusCommentTooLong: return "the comment is too long (at most 2048 characters)";
        case StatusGarbled: return "an entry is encrypted (garbled); encrypted entries cannot be extracted or tested";
        case StatusCrcError: return "CRC error: the data does not match its checksum, the archive is damaged";
        case StatusNoTempPath: return "no folder for temporary files could be found";
        case StatusBadTable: return "the entry's data are damaged (an invalid Huffman table or match) or end early";
        case StatusNothingToAdd: return "nothing to add";
        case StatusNotArchive: return "not an ARJ archive";
        case StatusNotSupported: return "this operation is not supported by the engine";
        case StatusStubRefused: return "the support library refused to build the self-extracting program";
        case StatusArchiveTruncated: return "the archive ends early: it lacks its end marker, it was cut or is damaged";
        case StatusArchiveDamaged: return "the archive is damaged: a header failed its checks (it is read past the damage, never changed)";
        case StatusLinkInPath: return "the path to extract leads through a symbolic link (or a junction); nothing is written through links";
        // The 1 KB here is the 1024 bytes that ReportSelfExtractingStatus adds to the measured
        // stub; change both together.
        case StatusVolumeTooSmall: return "the volume size is too small: the first volume must hold the self-extracting program and 1 KB of the archive";
        case StatusVolumeMissing: return "a volume of the set is missing";
        case StatusOutputLimit: return "the output limit was reached: the entry would write past it, and nothing of it is left";
        case StatusVolumeSet: return "the archive is a volume of a set, which is only read: it is not changed";
        case StatusArchiveInUse: return "another program is writing the archive (waited 5 seconds); it was not changed";
        case StatusSourceChanged: return "a file changed while it was read; its entry holds what was read";
        // A status added to the engine's header ends up here until it gets a case of its own.
        default: return "the engine reported an unknown failure";
    }
}

}  // namespace arjx
