// Adding one path to the archive being written (output): a file becomes an
// entry compressed with the configured method (or stored when compression
// does not pay), a directory an entry without data.  The output is
// positioned where the entry's header goes and is left right behind the
// entry.
//
// The engine adds exactly the paths it is given: nothing is expanded as a
// wildcard and nothing below a directory is added.
//
// These are the adding driver: they bind the archive being written, the
// source file they open and the engine's session (the transfer record,
// Engine.Transfer; the compression settings) to the coders, which take all
// of those as parameters.
#pragma once
#include <cstdint>

#include "core/transfer_state.h"
#include "platform/file_io.h"
#include "platform/file_system.h"

namespace arj {

struct Encoder;

// Read size of a stored copy.
constexpr int32_t StoreSourceReadSize = 32512;

// Holds the encoder the adding of one operation compresses with: 1, or 0
// with StatusNoMemory.
int AllocateEncoderBuffers();
// Releases it (accepts an encoder never held).
void FreeEncoderBuffers();
// The encoder held, null when none is.
Encoder* HeldEncoder();

// header: HeaderBufferSize bytes, zeroed, then given the fields the adding
// side decides: method, file type, stamp and the low 16 bits of attributes
// as the access mode.
void PrepareEntryHeader(uint8_t* header, uint8_t method, uint8_t fileType, uint32_t stamp, uint32_t attributes);

// The attributes of a path to add, or InvalidAttributes when there is no
// such file.  A path holding a wildcard ('*' or '?') names none on every
// build, as Windows refuses such names: its stored name would be a mask.
// (A posix file system holds such names, and extraction makes them.)
uint32_t SourceAttributes(const char* sourcePath);
// Whether a path to add that exists and is no folder can be read as a file:
// a FIFO, a device or a socket is never opened (its open or its read could
// wait for ever); adding skips it as it skips a missing path.
bool IsAddableFile(const char* sourcePath);
// A file that changed while it was read for adding (its length or its
// last-write time moved, or the bytes read differ from its length then):
// its entry holds what was read.  The host's WarningProc hears of it at once
// (the file in progress is the last one SetFileNameProc named), and the
// operation ends with StatusSourceChanged unless something else failed.
void ReportChangedSource();
// Starts the count of changed files for one operation, and ends it: the
// status becomes StatusSourceChanged when it holds StatusOk and a file
// changed.
void StartChangeWatch();
void EndChangeWatch();
// Whether the file open at source, whose identity before reading was
// before, changed while bytesRead bytes were read from it.
bool SourceChangedDuringRead(FileHandle source, const FileIdentity& before, int64_t bytesRead);
// Non-zero to go on with the next path (added or skipped), 0 to end the
// operation (the status says why).
int AddPath(FileHandle output, const char* sourcePath, const char* archiveName);
// AddPath's answer for a path that cannot be found: asks SkipFileProc.  1
// when skipped; 0 with StatusFileError without the callback, or
// StatusCancelled when the host said stop.
int SkipMissingPath(const char* sourcePath);
// 1 when the entry is complete, 0 on failure.
int AddFileEntry(FileHandle output, const char* sourcePath, const char* archiveName, uint32_t attributes);
// 1 when the header is written (or the host skipped a vanished directory).
int AddDirectoryEntry(FileHandle output, const char* sourcePath, const char* archiveName, uint32_t attributes);
// Copies source from its start to output (at its current position), the
// bytes added to the transfer's Crc and BytesDone; 1 at the source's end, 0
// on failure (StatusNoMemory, StatusFileError or StatusWriteShort).
int StoreSourceFile(FileHandle source, FileHandle output, TransferState& transfer);

}  // namespace arj
