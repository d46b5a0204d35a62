// One compression through the match finder and the Huffman stage.
#include "encode/encoder.h"

#include "encode/bit_writer.h"
#include "encode/huffman_encoder.h"
#include "encode/match_finder.h"
#include "platform/allocator.h"

namespace arj {

struct Encoder {
    uint8_t* Output;  // the bit writer's buffer
    uint8_t* Items;   // the item buffer
};

Encoder* CreateEncoder() {
    Encoder* encoder = static_cast<Encoder*>(EngineAlloc(sizeof(Encoder)));
    if (encoder == nullptr) return nullptr;
    encoder->Output = static_cast<uint8_t*>(EngineAllocZeroed(OutputBufferSize));
    encoder->Items = encoder->Output != nullptr ? static_cast<uint8_t*>(EngineAllocZeroed(ItemBufferAllocation)) : nullptr;
    if (encoder->Items == nullptr) {
        DestroyEncoder(encoder);
        return nullptr;
    }
    return encoder;
}

void DestroyEncoder(Encoder* encoder) {
    if (encoder == nullptr) return;
    EngineFree(encoder->Output);
    EngineFree(encoder->Items);
    EngineFree(encoder);
}

namespace {

int32_t WriteToFile(void* context, const uint8_t* data, int32_t size) {
    return WriteBytes(data, size, reinterpret_cast<FileHandle>(context));
}

}  // namespace

ByteSink SinkToFile(FileHandle output) { return ByteSink{WriteToFile, reinterpret_cast<void*>(output)}; }

uint32_t EncodeSource(Encoder& encoder, FileHandle source, int32_t method, TransferState& transfer,
                      const ByteSink& output, const ReadObserver& observer) {
    BindEncoderBuffers(encoder.Output, encoder.Items);
    const int32_t originalSize = transfer.OriginalSize;
    ResetBitWriter(output, transfer);
    transfer.Crc = 0xFFFFFFFFu;
    transfer.OriginalSize = originalSize;
    MatchFinder finder = MakeMatchFinder(source, transfer, method, observer, &BitWriter.Failure);
    StartEncoding();
    EncodeStream(finder);
    FinishEncoding();
    const uint32_t failure = BitWriter.Failure;
    BindEncoderBuffers(nullptr, nullptr);
    return failure;
}

}  // namespace arj
