// Huffman tree, length limit and canonical codes.
#include "encode/code_builder.h"

#include "format/coder_storage.h"
#include "format/stream_format.h"

namespace arj {
namespace {

// 1-based heap of symbol and node numbers.
uint16_t TreeHeap[CharSymbolCount + 1];
uint32_t HeapSize;
// Leaves per code length 0 to 16.
uint16_t DepthCount[MaxCodeLength + 1];
// The leaves in the order they leave the heap: the rarest first.
uint16_t LeafList[CharSymbolCount];

// Moves the entry at position i down until neither child has a smaller
// count.  On equal counts the sifted entry stays above, and of two equal
// children the left one is taken.
void SiftDown(uint32_t i, const uint16_t* counts) {
    const uint16_t e = TreeHeap[i];
    while (2 * i <= HeapSize) {
        uint32_t j = 2 * i;
        if (j < HeapSize && counts[TreeHeap[j]] > counts[TreeHeap[j + 1]]) ++j;
        if (counts[e] <= counts[TreeHeap[j]]) break;
        TreeHeap[i] = TreeHeap[j];
        i = j;
    }
    TreeHeap[i] = e;
}

// Counts the leaves below root per depth, deeper than 16 counted at 16, then
// moves leaves up until the lengths fill the code space exactly, and hands
// the lengths out along the leaf list, longest first.
void LimitCodeLengths(uint32_t root, uint32_t n, uint8_t* lengths, uint32_t leafCount) {
    for (uint16_t& count : DepthCount) count = 0;

    // Depth-first walk with an explicit stack: a tree of 510 leaves can be
    // 509 levels deep.
    struct Visit {
        uint16_t Node;
        uint16_t Depth;
    };
    Visit stack[TreeNodeCount];
    uint32_t top = 0;
    stack[top++] = {static_cast<uint16_t>(root), 0};
    while (top > 0) {
        const Visit v = stack[--top];
        if (v.Node < n) {
            ++DepthCount[v.Depth < MaxCodeLength ? v.Depth : MaxCodeLength];
        } else {
            // Right pushed first so that the left subtree is walked first.
            stack[top++] = {TreeRight[v.Node], static_cast<uint16_t>(v.Depth + 1)};
            stack[top++] = {TreeLeft[v.Node], static_cast<uint16_t>(v.Depth + 1)};
        }
    }

    uint32_t total = 0;
    for (uint32_t l = 1; l <= MaxCodeLength; ++l) total += static_cast<uint32_t>(DepthCount[l]) << (MaxCodeLength - l);
    for (; total > (1u << MaxCodeLength); --total) {
        --DepthCount[MaxCodeLength];
        for (uint32_t l = MaxCodeLength - 1; l >= 1; --l) {
            if (DepthCount[l] != 0) {
                --DepthCount[l];
                DepthCount[l + 1] = static_cast<uint16_t>(DepthCount[l + 1] + 2);
                break;
            }
        }
    }

    uint32_t next = 0;
    for (uint32_t l = MaxCodeLength; l >= 1; --l) {
        for (uint32_t k = DepthCount[l]; k > 0 && next < leafCount; --k) lengths[LeafList[next++]] = static_cast<uint8_t>(l);
    }
}

// Canonical codes: shorter codes are numerically smaller, and within one
// length the codes increase with the symbol number.
void AssignCodes(uint32_t n, const uint8_t* lengths, uint16_t* codes) {
    uint16_t start[MaxCodeLength + 2];
    start[0] = 0;  // unused symbols: a value that is never written
    start[1] = 0;
    for (uint32_t l = 1; l <= MaxCodeLength; ++l) start[l + 1] = static_cast<uint16_t>((start[l] + DepthCount[l]) << 1);
    for (uint32_t i = 0; i < n; ++i) codes[i] = start[lengths[i]]++;
}

}  // namespace

uint32_t BuildHuffmanTree(uint32_t n, uint16_t* counts, uint8_t* lengths, uint16_t* codes) {
    HeapSize = 0;
    TreeHeap[1] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        lengths[i] = 0;
        if (counts[i] != 0) TreeHeap[++HeapSize] = static_cast<uint16_t>(i);
    }
    if (HeapSize < 2) {
        codes[TreeHeap[1]] = 0;
        return TreeHeap[1];
    }
    for (uint32_t i = HeapSize / 2; i >= 1; --i) SiftDown(i, counts);

    uint32_t next = n;
    uint32_t leafCount = 0;
    uint32_t k = 0;
    while (HeapSize > 1) {
        const uint32_t i = TreeHeap[1];
        if (i < n) LeafList[leafCount++] = static_cast<uint16_t>(i);
        TreeHeap[1] = TreeHeap[HeapSize--];
        SiftDown(1, counts);
        const uint32_t j = TreeHeap[1];
        if (j < n) LeafList[leafCount++] = static_cast<uint16_t>(j);
        k = next++;
        counts[k] = static_cast<uint16_t>(counts[i] + counts[j]);
        TreeHeap[1] = static_cast<uint16_t>(k);
        SiftDown(1, counts);
        TreeLeft[k] = static_cast<uint16_t>(i);
        TreeRight[k] = static_cast<uint16_t>(j);
    }
    LimitCodeLengths(k, n, lengths, leafCount);
    AssignCodes(n, lengths, codes);
    return k;
}

}  // namespace arj
