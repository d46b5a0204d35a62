// The Huffman code builder of the encoder: code lengths limited to 16 bits
// and the canonical codes the decoders rebuild from those lengths alone.
//
// The tree is built with an array heap over the counts; its inner nodes are
// numbered from the alphabet size up and their children kept in the
// builder's TreeLeft and TreeRight.  Lengths above 16 are folded back by the
// counting pass (the number of leaves per depth is adjusted until the code
// space is filled exactly) instead of rebuilding the tree.  Every tie is
// broken the same way every time, so equal counts give equal codes.
#pragma once
#include <cstdint>

#include "format/stream_format.h"

namespace arj {

// The working tables of one builder (each encoder has its own).
struct CodeBuilder {
    // Entry k holds the two children of inner node k.
    uint16_t TreeLeft[TreeNodeCount];
    uint16_t TreeRight[TreeNodeCount];
    // 1-based heap of symbol and node numbers.
    uint16_t TreeHeap[CharSymbolCount + 1];
    uint32_t HeapSize;
    // Leaves per code length 0 to 16.
    uint16_t DepthCount[MaxCodeLength + 1];
    // The leaves in the order they leave the heap: the rarest first.
    uint16_t LeafList[CharSymbolCount];
};

// Builds the code of the symbols 0 to n - 1 (n at most 510) from counts,
// which must have room for 2n - 1 entries: the inner nodes' sums are stored
// behind the symbols' counts.  Fills lengths (0 for an unused symbol) and
// codes (right-aligned, lengths[i] bits each).  Returns the root: a node
// number (n or above) when two or more symbols are used; otherwise the one
// symbol in use, or 0 when none is, with every length 0.
uint32_t BuildHuffmanTree(CodeBuilder& builder, uint32_t n, uint16_t* counts, uint8_t* lengths, uint16_t* codes);

}  // namespace arj
