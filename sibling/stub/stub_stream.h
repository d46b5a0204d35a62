// The bytes of the self-extracting file as one stream: the program's own
// file and, when the file was split, the volumes that follow it, named by
// the volume writer's rule (SETUP.EXE, SETUP.E01, ...; see vkvod40.h).
//
// A volume is opened when the stream reaches it.  Every volume but the last
// holds as many bytes as the first; so a volume shorter than the first ends
// the stream, and so does the file's length once it is known (the
// configuration block records it).  Until then a volume that is not there
// ends the stream too.  Once the length is known, a volume that is missing
// where the stream must go on is asked for on the console, until it is
// found or the user stops; the stream then ends there and StreamStopped
// tells.
#pragma once
#include <cstdint>

namespace arj {

// Starts the stream at the program's own file (a native path).  False when
// that file cannot be opened.
bool OpenStream(const char* firstVolume);
void CloseStream();

// Reads up to count bytes at the stream's position, across volumes; returns
// the bytes read, 0 at the end, -1 when a volume cannot be read.
int32_t StreamRead(void* buffer, int32_t count);
// Reads exactly count bytes at position; false when the stream ends before.
bool StreamReadAt(uint32_t position, void* buffer, int32_t count);
void StreamSeek(uint32_t position);
uint32_t StreamPosition();

// Bytes of the volume holding the position that lie at or beyond it
// (without opening another volume).
int64_t StreamLeftInVolume();
// The length of the whole file, once known: the stream ends there.
void SetStreamLength(uint32_t length);
// How many volumes the stream has opened so far.
uint32_t StreamVolumeCount();

// True once the user has declined to give a missing volume.
bool StreamStopped();

}  // namespace arj
