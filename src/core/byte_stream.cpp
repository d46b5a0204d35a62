// The coders' byte streams bound to the file layer.
#include "core/byte_stream.h"

namespace arj {
namespace {

int32_t ReadFromFile(void* context, uint8_t* data, int32_t size) {
    return ReadBytes(data, size, reinterpret_cast<FileHandle>(context));
}

int32_t WriteToFile(void* context, const uint8_t* data, int32_t size) {
    return WriteBytes(data, size, reinterpret_cast<FileHandle>(context));
}

}  // namespace

ByteSource SourceFromFile(FileHandle input) { return ByteSource{ReadFromFile, reinterpret_cast<void*>(input)}; }

ByteSink SinkToFile(FileHandle output) { return ByteSink{WriteToFile, reinterpret_cast<void*>(output)}; }

}  // namespace arj
