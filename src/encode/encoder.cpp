// One compression through the match finder and the Huffman stage, on the
// tables of one encoder.
#include "encode/encoder.h"

#include <cstddef>

#include "encode/encoder_state.h"
#include "platform/allocator.h"

namespace arj {

Encoder* CreateEncoder() {
    // Zeroed, which the window's slack and the item buffer's spare bytes
    // rely on; placed at the alignment the tables ask for.
    constexpr size_t Alignment = alignof(Encoder);
    void* block = EngineAllocZeroed(sizeof(Encoder) + Alignment - 1);
    if (block == nullptr) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + Alignment - 1) & ~static_cast<uintptr_t>(Alignment - 1);
    Encoder* encoder = reinterpret_cast<Encoder*>(at);
    encoder->Block = block;
    BindStageBuffers(encoder->Stage, encoder->Output, encoder->Items);
    return encoder;
}

void DestroyEncoder(Encoder* encoder) {
    if (encoder != nullptr) EngineFree(encoder->Block);
}

uint32_t EncodeSource(Encoder& encoder, FileHandle source, int32_t method, TransferState& transfer,
                      const ByteSink& output, const ReadObserver& observer, bool segmented) {
    HuffmanStage& stage = encoder.Stage;
    const int32_t originalSize = transfer.OriginalSize;
    ResetBitWriter(stage.Writer, output, transfer);
    transfer.Crc = 0xFFFFFFFFu;
    transfer.OriginalSize = originalSize;
    MatchFinder finder = MakeMatchFinder(encoder.Tables, source, transfer, method, observer, &stage.Writer.Failure, segmented);
    StartEncoding(stage);
    EncodeStream(finder, stage);
    FinishEncoding(stage);
    return stage.Writer.Failure;
}

}  // namespace arj
