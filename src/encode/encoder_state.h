// What an Encoder holds (encoder.h): the match finder's tables, the Huffman
// stage with its bit writer, and the buffers they work in, all in one block
// made zeroed.  For the encoder's own files and its tests.
#pragma once
#include <cstdint>

#include "encode/bit_writer.h"
#include "encode/encoder.h"
#include "encode/huffman_encoder.h"
#include "encode/match_finder.h"

namespace arj {

struct Encoder {
    MatchTables Tables;
    HuffmanStage Stage;  // its buffers are Output and Items below
    alignas(64) uint8_t Output[OutputBufferSize];
    alignas(64) uint8_t Items[ItemBufferAllocation];
    void* Block;  // the allocation the encoder was placed in, aligned
};

}  // namespace arj
