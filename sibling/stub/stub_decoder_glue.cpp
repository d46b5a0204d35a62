// What the engine's decoders (compiled into the program from the engine's
// own sources) expect around them, supplied for a program without the
// engine: the state record that holds the archive status, the progress
// report, and the file layer's read and write.  The decoders read the
// archive through the volume stream, whatever handle they are given, and
// write to the output file they are handed.
#include "core/engine_state.h"
#include "core/progress.h"
#include "platform/file_io.h"
#include "stub_stream.h"
#include "stub_system.h"

namespace arj {

// The decoders keep the archive status here; nothing else of it is used.
EngineState Engine;

// The stub prints one line per file instead of a running percentage.
void ReportProgress(const TransferState&) {}

int32_t ReadBytes(void* buffer, int32_t count, FileHandle) { return StreamRead(buffer, count); }

int32_t WriteBytes(const void* buffer, int32_t count, FileHandle handle) {
    return SysWrite(static_cast<SysFile>(handle), buffer, count);
}

}  // namespace arj
