// Helpers of the encoder tests: run the match finder or the whole encoder
// on bytes (through temporary files, as the engine reads and writes), run
// the decoder on the result, and a plain model of the match finder to hold
// the fast one to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "encode/encoder.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace encodetest {

// One item of the match finder: a literal (Length 0) or a match.
struct Item {
    uint16_t Length;        // 0 for a literal, else 3..256
    uint16_t DistanceCode;  // distance - 1
    uint8_t Literal;
    bool operator==(const Item& o) const {
        return Length == o.Length && DistanceCode == o.DistanceCode && Literal == o.Literal;
    }
};
inline Item Lit(uint8_t b) { return Item{0, 0, b}; }
inline Item Match(uint16_t length, uint16_t distanceCode) { return Item{length, distanceCode, 0}; }
std::string Describe(const Item& item);

// Clears what the coders share with the engine (status, callbacks), the
// harness's own transfer record and the fault seams.
void ResetCoderState();

// The items the engine's match finder produces for data at method 1..4.
// Its reads are told to the host's progress callback of the engine's
// callbacks; *failure, when given, gets what ended the coding (0 for none).
std::vector<Item> FindItemsOf(const std::vector<uint8_t>& data, int method, uint32_t* failure = nullptr);
// The same from the model in encode_reference.cpp.
std::vector<Item> ReferenceItemsOf(const std::vector<uint8_t>& data, int method);

// The decoded original: applies the items (checks nothing).
std::vector<uint8_t> ApplyItems(const std::vector<Item>& items);

struct Encoded {
    std::vector<uint8_t> Packed;  // what reached the output file
    uint32_t Status;
    int32_t Unpackable;
    int32_t PackedLeft;
    int32_t BytesDone;
    uint32_t Crc;  // complemented: the entry's CRC-32
};

// Encodes data as an entry through CreateEncoder and EncodeSource, on
// local handles and a transfer record of the harness's own, reads told to
// the host's progress callback as FindItemsOf does.  originalSize < 0 means
// the data's size.  Fault seams the caller armed stay armed: they count the
// engine's calls from the encoder's allocation on.  Status is what
// EncodeSource returned (StatusNoMemory when no encoder could be made).
Encoded EncodeBytes(const std::vector<uint8_t>& data, int method, int32_t originalSize = -1);

// One compression through EncodeSource on a source file (an engine path)
// with a sink that keeps the bytes and a log, in order, of every write
// ("W size", "W size failed" for one made to fail) and every read told to
// the observer ("R BytesDone StepBytes", "R ... refused").  The nth report
// (refuseReport, 1-based) is refused, the nth write (failWrite) fails;
// 0 for neither.  Touches nothing shared but the file layer, so any number
// may run at once, each with its own encoder.
struct Logged {
    std::vector<uint8_t> Packed;
    std::vector<std::string> Events;
    uint32_t Status;
    int32_t Unpackable;
    int32_t PackedLeft;
    int32_t BytesDone;
    uint32_t Crc;
};
Logged EncodeLogged(arj::Encoder& encoder, const std::string& source, int method, int32_t originalSize,
                    int refuseReport = 0, int failWrite = 0);

struct Decoded {
    std::vector<uint8_t> Bytes;
    uint32_t Status;
    uint32_t Crc;  // complemented
};
Decoded DecodeBytes(const std::vector<uint8_t>& packed, int32_t originalSize);

// An independent reading of the method 1-3 stream (encode_stream_parser.cpp),
// keeping what each block header said.
struct ParsedCode {
    std::vector<uint8_t> Lengths;  // empty for a single-symbol code
    int Single = -1;               // the symbol of a single-symbol code
};
struct ParsedBlock {
    uint32_t Count = 0;
    ParsedCode PreCode, CharCode, PositionCode;
    // The pre-code symbols that sent the char lengths, with their extra
    // bits (0 when none).
    std::vector<std::pair<int, uint32_t>> PreSymbols;
    size_t PositionCodeBit = 0;  // where the position code's lengths start
};
struct ParsedStream {
    std::string Error;  // empty when the stream was read to the end
    std::vector<ParsedBlock> Blocks;
    std::vector<Item> Items;
    size_t BitsUsed = 0;
};
// Reads items until they cover originalSize bytes.
ParsedStream ParseStream(const std::vector<uint8_t>& packed, size_t originalSize);

using arjtest::RandomBytes;
// A file below tests/data.
std::vector<uint8_t> DataBytes(const std::string& relative);

}  // namespace encodetest
