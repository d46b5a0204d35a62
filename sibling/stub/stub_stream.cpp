// The volume stream: which volume holds a position, opening it (asking for
// it when it is missing) and reading across volume ends.
#include "stub_stream.h"

#include <cstring>

#include "stub_system.h"
#include "stub_text.h"
#include "format/volume_name.h"

namespace arj {
namespace {

constexpr uint32_t MaxVolumes = 1000;
constexpr size_t PathSize = 1024;
constexpr size_t VolumePathSize = 512;

struct StreamState {
    char FirstPath[PathSize];
    // The lengths of the volumes opened so far, in order.
    uint32_t Lengths[MaxVolumes];
    // Where each of them was found: the user may have named another place.
    char Paths[MaxVolumes][VolumePathSize];
    uint32_t Known;          // volumes whose length is known
    uint32_t Current;        // the volume open in File
    uint32_t CurrentStart;   // its first byte's position in the stream
    SysFile File;
    uint32_t Position;
    uint32_t Length;         // the whole file's length; 0 while unknown
    bool Stopped;
};

StreamState S;

// The name of volume index (0 = the program's own file).
bool NameOfVolume(uint32_t index, char* path) { return VolumeName(S.FirstPath, index + 1, path, PathSize); }

// Asks for a volume that cannot be opened at path (why: "missing", or "not
// a regular file": a FIFO or a device, which is never read).  True with path
// (possibly changed) to try again; false when the user stops.
bool AskForVolume(char* path, const char* why) {
    SysPrint("\nVolume ");
    SysPrint(path);
    SysPrint(" is ");
    SysPrint(why);
    SysPrint(".\nInsert it and press Enter, type the folder or file that holds it, or q to stop: ");
    char line[PathSize];
    const int32_t length = SysReadLine(line, sizeof line);
    if (length < 0 || (length == 1 && (line[0] == 'q' || line[0] == 'Q'))) {
        SysPrint("\n");
        S.Stopped = true;
        return false;
    }
    if (length == 0) return true;
    if (SysKindOf(line) == SysIsDirectory) {
        // The folder: the volume's own name inside it.
        const char* base = path;
        for (const char* p = path; *p != 0; ++p)
            if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
        char joined[PathSize];
        if (!JoinPath(line, base, joined, sizeof joined)) return true;
        CopyText(path, joined, PathSize);
    } else {
        CopyText(path, line, PathSize);
    }
    return true;
}

// Opens volume index (its predecessors' lengths known); false when it
// cannot be had.
bool OpenVolume(uint32_t index) {
    if (S.File != NoSysFile) SysClose(S.File);
    S.File = NoSysFile;
    char path[PathSize];
    if (index >= MaxVolumes) return false;
    if (index < S.Known) {
        CopyText(path, S.Paths[index], sizeof path);
    } else if (!NameOfVolume(index, path)) {
        return false;
    }
    for (;;) {
        bool notRegular = false;
        S.File = SysOpenRead(path, &notRegular);
        if (S.File != NoSysFile) break;
        if (S.Stopped || !AskForVolume(path, notRegular ? "not a regular file" : "missing")) return false;
    }
    const int64_t size = SysFileSize(S.File);
    if (size < 0 || size > 0x7FFFFFFF) return false;
    if (index < S.Known && S.Lengths[index] != static_cast<uint32_t>(size)) {
        SysPrintError("The volume ");
        SysPrintError(path);
        SysPrintError(" is not the one read before.\n");
        return false;
    }
    if (index == S.Known) {
        if (!CopyText(S.Paths[index], path, VolumePathSize)) return false;
        S.Lengths[S.Known++] = static_cast<uint32_t>(size);
    }
    S.Current = index;
    S.CurrentStart = 0;
    for (uint32_t i = 0; i < index; ++i) S.CurrentStart += S.Lengths[i];
    return true;
}

// Whether a volume follows volume index, which is known.  Until the file's
// length is known only a volume that is there counts: a missing one is
// asked for only where the length says that the file goes on.
bool VolumeFollows(uint32_t index) {
    uint32_t end = 0;
    for (uint32_t i = 0; i <= index; ++i) end += S.Lengths[i];
    if (S.Length != 0) return end < S.Length;
    char path[PathSize];
    return S.Lengths[index] == S.Lengths[0] && S.Lengths[0] > 0 && index + 1 < MaxVolumes &&
           NameOfVolume(index + 1, path) && SysKindOf(path) == SysIsFile;
}

// Makes the volume holding the position the open one.  0 at the end of the
// stream, 1 when open, -1 on a failure.
int SelectVolume() {
    if (S.Length != 0 && S.Position >= S.Length) return 0;
    if (S.File != NoSysFile && S.Position >= S.CurrentStart &&
        S.Position - S.CurrentStart < S.Lengths[S.Current])
        return 1;
    uint32_t index = 0;
    uint32_t start = 0;
    for (;;) {
        if (index == S.Known) {
            if (index > 0 && !VolumeFollows(index - 1)) return 0;
            if (!OpenVolume(index)) return S.Stopped ? 0 : -1;
        }
        if (S.Position - start < S.Lengths[index]) break;
        start += S.Lengths[index];
        if (S.Lengths[index] == 0 || !VolumeFollows(index)) return 0;
        ++index;
    }
    if (S.File == NoSysFile || S.Current != index) {
        if (!OpenVolume(index)) return S.Stopped ? 0 : -1;
    }
    return SysSeek(S.File, S.Position - S.CurrentStart) ? 1 : -1;
}

}  // namespace

bool OpenStream(const char* firstVolume) {
    std::memset(&S, 0, sizeof S);
    S.File = NoSysFile;
    if (!CopyText(S.FirstPath, firstVolume, sizeof S.FirstPath)) return false;
    return OpenVolume(0);
}

void CloseStream() {
    if (S.File != NoSysFile) SysClose(S.File);
    S.File = NoSysFile;
}

int32_t StreamRead(void* buffer, int32_t count) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int selected = SelectVolume();
        if (selected < 0) return done > 0 ? done : -1;
        if (selected == 0) break;
        uint32_t left = S.CurrentStart + S.Lengths[S.Current] - S.Position;
        if (S.Length != 0 && S.Length - S.Position < left) left = S.Length - S.Position;
        const int32_t wanted = static_cast<uint32_t>(count - done) < left ? count - done : static_cast<int32_t>(left);
        const int32_t got = SysRead(S.File, out + done, wanted);
        if (got < 0) return done > 0 ? done : -1;
        if (got == 0) break;  // shorter than it was: the end
        done += got;
        S.Position += static_cast<uint32_t>(got);
    }
    return done;
}

bool StreamReadAt(uint32_t position, void* buffer, int32_t count) {
    StreamSeek(position);
    return StreamRead(buffer, count) == count;
}

void StreamSeek(uint32_t position) {
    if (position != S.Position && S.File != NoSysFile && position >= S.CurrentStart &&
        position - S.CurrentStart < S.Lengths[S.Current])
        SysSeek(S.File, position - S.CurrentStart);
    S.Position = position;
}

uint32_t StreamPosition() { return S.Position; }

int64_t StreamLeftInVolume() {
    if (S.File == NoSysFile || S.Position < S.CurrentStart) return 0;
    return static_cast<int64_t>(S.CurrentStart) + S.Lengths[S.Current] - S.Position;
}

void SetStreamLength(uint32_t length) { S.Length = length; }

uint32_t StreamVolumeCount() { return S.Known; }

bool StreamStopped() { return S.Stopped; }

}  // namespace arj
