// Huffman tree, length limit and canonical codes.
#include "encode/code_builder.h"

#include "format/stream_format.h"

namespace arj {
namespace {

// Moves the entry at position i down until neither child has a smaller
// count.  On equal counts the sifted entry stays above, and of two equal
// children the left one is taken.
void SiftDown(CodeBuilder& b, uint32_t i, const uint16_t* counts) {
    uint16_t* const heap = b.TreeHeap;
    const uint32_t size = b.HeapSize;
    const uint16_t e = heap[i];
    while (2 * i <= size) {
        uint32_t j = 2 * i;
        if (j < size && counts[heap[j]] > counts[heap[j + 1]]) ++j;
        if (counts[e] <= counts[heap[j]]) break;
        heap[i] = heap[j];
        i = j;
    }
    heap[i] = e;
}

// Counts the leaves below root per depth, deeper than 16 counted at 16, then
// moves leaves up until the lengths fill the code space exactly, and hands
// the lengths out along the leaf list, longest first.
void LimitCodeLengths(CodeBuilder& b, uint32_t root, uint32_t n, uint8_t* lengths, uint32_t leafCount) {
    uint16_t* const depthCount = b.DepthCount;
    for (uint16_t& count : b.DepthCount) count = 0;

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
            ++depthCount[v.Depth < MaxCodeLength ? v.Depth : MaxCodeLength];
        } else {
            // Right pushed first so that the left subtree is walked first.
            stack[top++] = {b.TreeRight[v.Node], static_cast<uint16_t>(v.Depth + 1)};
            stack[top++] = {b.TreeLeft[v.Node], static_cast<uint16_t>(v.Depth + 1)};
        }
    }

    uint32_t total = 0;
    for (uint32_t l = 1; l <= MaxCodeLength; ++l) total += static_cast<uint32_t>(depthCount[l]) << (MaxCodeLength - l);
    for (; total > (1u << MaxCodeLength); --total) {
        --depthCount[MaxCodeLength];
        for (uint32_t l = MaxCodeLength - 1; l >= 1; --l) {
            if (depthCount[l] != 0) {
                --depthCount[l];
                depthCount[l + 1] = static_cast<uint16_t>(depthCount[l + 1] + 2);
                break;
            }
        }
    }

    uint32_t next = 0;
    for (uint32_t l = MaxCodeLength; l >= 1; --l) {
        for (uint32_t k = depthCount[l]; k > 0 && next < leafCount; --k) lengths[b.LeafList[next++]] = static_cast<uint8_t>(l);
    }
}

// Canonical codes: shorter codes are numerically smaller, and within one
// length the codes increase with the symbol number.
void AssignCodes(const CodeBuilder& b, uint32_t n, const uint8_t* lengths, uint16_t* codes) {
    uint16_t start[MaxCodeLength + 2];
    start[0] = 0;  // unused symbols: a value that is never written
    start[1] = 0;
    for (uint32_t l = 1; l <= MaxCodeLength; ++l) start[l + 1] = static_cast<uint16_t>((start[l] + b.DepthCount[l]) << 1);
    for (uint32_t i = 0; i < n; ++i) codes[i] = start[lengths[i]]++;
}

}  // namespace

uint32_t BuildHuffmanTree(CodeBuilder& b, uint32_t n, uint16_t* counts, uint8_t* lengths, uint16_t* codes) {
    uint16_t* const heap = b.TreeHeap;
    b.HeapSize = 0;
    heap[1] = 0;
    for (uint32_t i = 0; i < n; ++i) {
        lengths[i] = 0;
        if (counts[i] != 0) heap[++b.HeapSize] = static_cast<uint16_t>(i);
    }
    if (b.HeapSize < 2) {
        codes[heap[1]] = 0;
        return heap[1];
    }
    for (uint32_t i = b.HeapSize / 2; i >= 1; --i) SiftDown(b, i, counts);

    uint32_t next = n;
    uint32_t leafCount = 0;
    uint32_t k = 0;
    while (b.HeapSize > 1) {
        const uint32_t i = heap[1];
        if (i < n) b.LeafList[leafCount++] = static_cast<uint16_t>(i);
        heap[1] = heap[b.HeapSize--];
        SiftDown(b, 1, counts);
        const uint32_t j = heap[1];
        if (j < n) b.LeafList[leafCount++] = static_cast<uint16_t>(j);
        k = next++;
        counts[k] = static_cast<uint16_t>(counts[i] + counts[j]);
        heap[1] = static_cast<uint16_t>(k);
        SiftDown(b, 1, counts);
        b.TreeLeft[k] = static_cast<uint16_t>(i);
        b.TreeRight[k] = static_cast<uint16_t>(j);
    }
    LimitCodeLengths(b, k, n, lengths, leafCount);
    AssignCodes(b, n, lengths, codes);
    return k;
}

}  // namespace arj
