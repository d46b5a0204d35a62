// Tests an arbitrary file as an archive: attach and decode every entry.
// Headers and compressed data are both outside input here, so this reaches
// the decoders through the real driver with sizes the bytes claim.
#include <cstdint>
#include <cstdio>
#include <string>

#include "arjengine.h"
#include "fuzz_archive_file.h"

namespace {

// An entry may claim any original size; its data past the compressed bytes
// decode from zeros.  Like a host with a cancel button, the harness stops a
// run after 8 MB so that claims of gigabytes do not stall the fuzzer.
constexpr int64_t RunBudget = 8 << 20;

int32_t ARJCALLBACK StopAfterBudget(void* user, int32_t, int32_t bytes) {
    int64_t& done = *static_cast<int64_t*>(user);
    done += bytes;
    return done < RunBudget ? 1 : 0;
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzArchive("testarc", data, size);
    if (path.empty()) return 0;
    InitArcFile(path.c_str());
    int64_t done = 0;
    SetSetProgressProc(&done, StopAfterBudget);
    if (GetArchiveStatus() == StatusOk) TestArc();
    DoneArcFile();
    return 0;
}
