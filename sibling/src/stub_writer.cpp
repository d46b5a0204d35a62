/*
 * Writes the stub file in one pass: the embedded program, then for a sealed stub the template
 * block and the trailer. IsSealedStub decides whether the two builders run, and as it refuses null
 * options, they can read the options unchecked. A failure at any step ends in the file's removal.
 */
#include "stub_writer.h"

#include <cstring>

#include "sibling_files.h"
#include "stub_program.h"
#include "vkvod40.h"

namespace arj {
namespace {

void PutWord(uint8_t* at, uint32_t value) {
    // Lowest byte first whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteAll(SiblingFile file, const void* data, uint32_t count) {
    return WriteSiblingFile(file, data, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

}  // namespace

int IsSealedStub(const SfxOptions* options) {
    return options != nullptr && options->StubKind >= 2 && options->StubVariant != 0 &&
           options->StubVariant != 1;
}

void BuildBlockTemplate(const SfxOptions* options, uint8_t* block) {
    // Bytes that nothing below sets stay zero in the file.
    std::memset(block, 0, VKVOD40_BLOCK_SIZE);
    std::memcpy(block, VKVOD40_BLOCK_SIGNATURE, sizeof VKVOD40_BLOCK_SIGNATURE);
    PutWord(block + 16, static_cast<uint32_t>(options->StubKind));
    PutWord(block + 20, static_cast<uint32_t>(options->StubVariant));
}

void BuildTrailer(const SfxOptions* options, uint32_t programSize, uint8_t* trailer) {
    // The signature without its terminator plus five words; the offsets below rely on its being 8
    // bytes long.
    static_assert(sizeof VKVOD40_TRAILER_SIGNATURE - 1 + 5 * 4 == VKVOD40_TRAILER_SIZE, "trailer");
    std::memcpy(trailer, VKVOD40_TRAILER_SIGNATURE, 8);
    // Also the block's offset in the file, as the block directly follows the program.
    PutWord(trailer + 8, programSize);
    PutWord(trailer + 12, VKVOD40_BLOCK_SIZE);
    PutWord(trailer + 16, static_cast<uint32_t>(options->StubKind));
    PutWord(trailer + 20, static_cast<uint32_t>(options->StubVariant));
    PutWord(trailer + 24, 0);
}

int WriteStubFile(const char* path, const SfxOptions* options) {
    static_assert(VKVOD40_BLOCK_PIECE1 + VKVOD40_BLOCK_PIECE2 + VKVOD40_BLOCK_PIECE3 == VKVOD40_BLOCK_SIZE,
                  "the block is its three pieces");
    SiblingFile file = OpenSiblingFile(path, "wb");
    if (file == nullptr) return 0;
    bool written = WriteAll(file, StubProgram, StubProgramSize);
    if (written && IsSealedStub(options)) {
        uint8_t block[VKVOD40_BLOCK_SIZE];
        uint8_t trailer[VKVOD40_TRAILER_SIZE];
        BuildBlockTemplate(options, block);
        BuildTrailer(options, StubProgramSize, trailer);
        written = WriteAll(file, block, sizeof block) && WriteAll(file, trailer, sizeof trailer);
    }
    // Closing comes before deleting, because Windows does not delete a file the C runtime still
    // holds open. It also runs after a failed write, so the handle is released on each path.
    if (!CloseSiblingFile(file)) written = false;
    if (!written) DeleteSiblingFile(path);
    return written ? 1 : 0;
}

}  // namespace arj
