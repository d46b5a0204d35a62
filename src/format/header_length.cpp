#include "format/header_length.h"

#include "format/arj_format.h"
#include "format/header_reader.h"

namespace arj {

namespace {

// Where the chain's sizes are read: the bytes already read of the header,
// then the file behind them.
struct ChainBytes {
    FileHandle File;
    int32_t HeaderPos;
    const uint8_t* Buffered;
    int32_t BufferedLength;
};

// The two bytes of the size stored at offset within the header; read from
// the buffer when present there, else from the file.  False at the end of
// the file.
bool ReadChainSize(void* context, uint32_t offset, uint8_t* size) {
    const ChainBytes& chain = *static_cast<const ChainBytes*>(context);
    if (static_cast<int64_t>(offset) + 2 <= chain.BufferedLength) {
        size[0] = chain.Buffered[offset];
        size[1] = chain.Buffered[offset + 1];
        return true;
    }
    if (chain.File == InvalidHandle || static_cast<int64_t>(chain.HeaderPos) + offset > INT32_MAX - 2) return false;
    if (SeekFile(chain.File, static_cast<int32_t>(static_cast<int64_t>(chain.HeaderPos) + offset), 0) < 0) return false;
    return ReadBytes(size, 2, chain.File) == 2;
}

}  // namespace

int32_t MeasureHeaderLength(FileHandle file, int32_t headerPos, int32_t basicSize,
                            const uint8_t* buffered, int32_t bufferedLength) {
    ChainBytes chain = {file, headerPos, buffered, bufferedLength};
    return WalkHeaderLength(basicSize, INT32_MAX - headerPos, ReadChainSize, &chain);
}

}  // namespace arj
