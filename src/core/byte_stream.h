// Where the coders' bytes come from and where they go: a reader and a writer
// behind a function pointer, so that the coders never hold a file or the
// engine's session.  The engine binds them to its files; the self-extracting
// stub binds the reader to its volume stream.
#pragma once
#include <cstdint>

#include "platform/file_io.h"

namespace arj {

// Read returns the count read into data (at most size); 0 at the end of
// the input, -1 when the read failed.
struct ByteSource {
    int32_t (*Read)(void* context, uint8_t* data, int32_t size);
    void* Context;
};

// Write returns the count written; less is a short write, -1 a failure.
struct ByteSink {
    int32_t (*Write)(void* context, const uint8_t* data, int32_t size);
    void* Context;
};

// A source that reads an open file from its current position.
ByteSource SourceFromFile(FileHandle input);
// A sink that writes to an open file at its current position.
ByteSink SinkToFile(FileHandle output);

}  // namespace arj
