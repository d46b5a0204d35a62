// The volume writer reads the source once, in pieces of at most 32 KB that
// never cross a volume's end, and writes each volume in turn, each under a
// temporary name beside it (up to 8 digits and ".$TQ", made where nothing
// is), so that no name of the result ever holds a part of a file: on a
// fixed drive every volume is renamed into place once all are written, the
// program last; on a removable drive each as soon as it is complete, before
// its disk is taken out.  Before a
// volume is opened the caller's callbacks may stop the run; a run that stops
// or fails takes away what it wrote that it can still reach: the volume in
// progress always, the earlier ones only on a fixed drive, since on a
// removable drive they are on disks that have been taken out.
#include "volume_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "sibling_files.h"
#include "sibling_state.h"
#include "stub_program.h"
#include "vkvod40.h"
#include "format/volume_name.h"

namespace arj {
namespace {

constexpr int32_t kPieceSize = 32768;
constexpr size_t kPathSize = 4096;

int32_t Percent(uint64_t done, uint64_t total) {
    return total == 0 ? 100 : static_cast<int32_t>(done * 100 / total);
}

// Asks about an existing file at name; the replacement's record describes
// the volume about to be written.  0 to go on, else the status to end with.
int32_t AskReplace(const char* source, const char* name, uint32_t volumeBytes) {
    FindDataRecord existing;
    if (!FindSiblingFile(name, &existing) || Callbacks.Replace == nullptr) return 0;
    FindDataRecord replacement;
    if (!FindSiblingFile(source, &replacement)) std::memset(&replacement, 0, sizeof replacement);
    replacement.FileSizeHigh = 0;
    replacement.FileSizeLow = volumeBytes;
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    std::memset(replacement.FileName, 0, sizeof replacement.FileName);
    CopyText(replacement.FileName, sizeof replacement.FileName, base);
    const int32_t answer = Callbacks.Replace(Callbacks.ReplaceUser, &existing, &replacement);
    return answer == 1 || answer == 2 ? StatusCancelled : 0;
}

// The length of the stub that source begins with when it is a program this
// library wrote (GetSfxHead2): the program, and for a sealed stub its block
// and the trailing area that names the program's size.  0 when source does
// not begin with the program: it is then a file like any other.
int64_t StubLengthOf(const char* source, uint8_t* buffer) {
    SiblingFile input = OpenSiblingFile(source, "rb");
    if (input == nullptr) return 0;
    bool program = true;
    for (uint32_t done = 0; program && done < StubProgramSize;) {
        const uint32_t left = StubProgramSize - done;
        const int32_t piece = left < kPieceSize ? static_cast<int32_t>(left) : kPieceSize;
        program = ReadSiblingFile(input, buffer, piece) == piece && std::memcmp(buffer, StubProgram + done, piece) == 0;
        done += static_cast<uint32_t>(piece);
    }
    int64_t length = 0;
    if (program) {
        length = StubProgramSize;
        const int32_t sealed = VKVOD40_BLOCK_SIZE + VKVOD40_TRAILER_SIZE;
        if (ReadSiblingFile(input, buffer, sealed) == sealed) {
            const uint8_t* trailer = buffer + VKVOD40_BLOCK_SIZE;
            const uint32_t named =
                trailer[8] | trailer[9] << 8 | trailer[10] << 16 | static_cast<uint32_t>(trailer[11]) << 24;
            if (std::memcmp(trailer, VKVOD40_TRAILER_SIGNATURE, 8) == 0 && named == StubProgramSize) length += sealed;
        }
    }
    CloseSiblingFile(input);
    return length;
}

uint32_t DrawState = 0;

uint32_t DrawNumber() {
    if (DrawState == 0) {
        uint32_t stack = 0;
        DrawState = static_cast<uint32_t>(std::time(nullptr)) ^
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&stack) >> 4) * 2654435761u;
        if (DrawState == 0) DrawState = 0x9E3779B9u;
    }
    DrawState ^= DrawState << 13;
    DrawState ^= DrawState >> 17;
    DrawState ^= DrawState << 5;
    return DrawState;
}

// A new file under a temporary name in path's folder; temp (kPathSize
// bytes) receives the name.  Null when none can be made.
SiblingFile CreateTempBeside(const char* path, int program, char* temp) {
    size_t folder = 0;
    for (size_t i = 0; path[i] != '\0'; ++i)
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') folder = i + 1;
    if (folder + 16 >= kPathSize) return nullptr;
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::memcpy(temp, path, folder);
        std::snprintf(temp + folder, kPathSize - folder, "%08u.$TQ",
                      static_cast<unsigned>(DrawNumber() % 100000000u));
        if (SiblingFile file = CreateSiblingNew(temp, program)) return file;
    }
    return nullptr;
}

// A volume written under a temporary name, waiting for its own.
struct WrittenVolume {
    std::string Temp;
    std::string Name;
};

}  // namespace

int32_t WriteVolumes(const char* source, const char* destination, uint32_t volumeSize) {
    if (source == nullptr || destination == nullptr || IsSameFile(source, destination))
        return StatusFileError;
    SiblingFile input = OpenSiblingFile(source, "rb");
    if (input == nullptr) return StatusFileError;
    const int64_t length = SiblingFileLength(input);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(kPieceSize));
    if (length < 0 || buffer == nullptr) {
        std::free(buffer);
        CloseSiblingFile(input);
        return length < 0 ? StatusFileError : StatusNoMemory;
    }
    const uint64_t total = static_cast<uint64_t>(length);
    const uint64_t perVolume = volumeSize == 0 || total <= volumeSize ? total : volumeSize;
    // A self-extracting program whose first volume would not hold the whole
    // stub and the start of its archive could not start, or could not find
    // its archive: refused before anything is written.
    const uint64_t stub = perVolume < total ? static_cast<uint64_t>(StubLengthOf(source, buffer)) : 0;
    if (stub != 0 && perVolume < stub + VKVOD40_MIN_ARCHIVE_PART) {
        std::free(buffer);
        CloseSiblingFile(input);
        return StatusVolumeTooSmall;
    }
    const bool removable = IsOnRemovableDrive(destination) != 0;

    int32_t status = 0;
    uint64_t done = 0;
    uint32_t number = 0;
    SiblingFile output = nullptr;
    char name[kPathSize];
    std::vector<WrittenVolume> written;
    do {
        ++number;
        if (!VolumeName(destination, number, name, sizeof name)) {
            status = StatusFileError;
            break;
        }
        if (number > 1 && removable && Callbacks.NextDisk != nullptr &&
            Callbacks.NextDisk(Callbacks.NextDiskUser, name, static_cast<int32_t>(number)) == 0) {
            status = StatusCancelled;
            break;
        }
        if (Callbacks.FileName != nullptr) Callbacks.FileName(Callbacks.FileNameUser, source, name);
        const uint64_t volumeBytes = total - done < perVolume ? total - done : perVolume;
        status = AskReplace(source, name, static_cast<uint32_t>(volumeBytes));
        if (status != 0) break;
        // The first file is the program; the volumes behind it are data.
        char temp[kPathSize];
        output = CreateTempBeside(name, number == 1, temp);
        if (output == nullptr) {
            status = StatusFileError;
            break;
        }
        uint64_t volumeDone = 0;
        do {
            const uint64_t left = volumeBytes - volumeDone;
            const int32_t piece = left < kPieceSize ? static_cast<int32_t>(left) : kPieceSize;
            if (piece > 0 && ReadSiblingFile(input, buffer, piece) != piece) {
                status = StatusFileError;
            } else if (piece > 0 && WriteSiblingFile(output, buffer, piece) != piece) {
                status = StatusWriteShort;
            } else {
                done += static_cast<uint64_t>(piece);
                volumeDone += static_cast<uint64_t>(piece);
                if ((Callbacks.SfxProgress != nullptr &&
                     Callbacks.SfxProgress(Callbacks.SfxProgressUser, Percent(done, total), piece) == 0) ||
                    (Callbacks.Progress != nullptr &&
                     Callbacks.Progress(Callbacks.ProgressUser, Percent(volumeDone, volumeBytes), piece) == 0))
                    status = StatusCancelled;
            }
        } while (status == 0 && volumeDone < volumeBytes);
        const bool closed = CloseSiblingFile(output) != 0;
        output = nullptr;
        if (status == 0 && !closed) status = StatusWriteShort;
        if (status != 0) {
            DeleteSiblingFile(temp);
            break;
        }
        if (removable) {
            // Its disk may be taken out next: the volume takes its name now.
            if (!ReplaceSiblingFile(temp, name)) {
                DeleteSiblingFile(temp);
                status = StatusFileError;
                break;
            }
        } else {
            written.push_back(WrittenVolume{temp, name});
        }
    } while (done < total);

    // The volumes take their names, the program last: a program is never
    // there without every volume behind it.  A run that failed takes away
    // all it wrote on a fixed drive.
    size_t placed = 0;  // the last `placed` volumes have their names
    while (status == 0 && placed < written.size()) {
        const WrittenVolume& volume = written[written.size() - 1 - placed];
        if (!ReplaceSiblingFile(volume.Temp.c_str(), volume.Name.c_str())) {
            status = StatusFileError;
            break;
        }
        ++placed;
    }
    if (status != 0) {
        for (size_t i = 0; i < written.size(); ++i)
            DeleteSiblingFile(i >= written.size() - placed ? written[i].Name.c_str() : written[i].Temp.c_str());
    }
    std::free(buffer);
    CloseSiblingFile(input);
    return status;
}

}  // namespace arj
