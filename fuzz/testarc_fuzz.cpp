// Tests an arbitrary file as an archive: attach and decode every entry.
// Headers and compressed data are both outside input here, so this reaches
// the decoders through the real driver with sizes the bytes claim.  No
// budget cuts a run short: an entry fails once its decoder takes a bit past
// its compressed data, so a run decodes what its data encode and at most a
// window more, whatever size the headers claim.
#include <cstdint>
#include <cstdio>
#include <string>

#include "arjengine.h"
#include "fuzz_archive_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzArchive("testarc", data, size);
    if (path.empty()) return 0;
    InitArcFile(path.c_str());
    if (GetArchiveStatus() == StatusOk) TestArc();
    DoneArcFile();
    return 0;
}
