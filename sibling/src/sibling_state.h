// The library's callback slots: set by the exported setters, read by the
// volume writer.  One static record, as the library serves one caller at a
// time on the caller's thread.
#pragma once

#include "arjengine.h"

namespace arj {

struct SiblingCallbacks {
    void* NextDiskUser;
    GetNextDiskProcFn NextDisk;
    void* ReplaceUser;
    OkToReplaceProcFn Replace;
    void* SfxProgressUser;
    SetSfxProgressProcFn SfxProgress;
    void* ProgressUser;
    SetProgressProcFn Progress;
    void* FileNameUser;
    SetFileNameProcFn FileName;
};

extern SiblingCallbacks Callbacks;

}  // namespace arj
