// The nine callback setters.  Each stores the host's pair in its slot,
// replacing what was there (a null proc unregisters), and returns user.
#include "core/engine_state.h"

namespace {

// Fn is deduced from the slot and from the proc, so a setter that pairs a proc with a slot of
// another function type does not compile. The value returned is the user just stored, not the one
// replaced; a host that wants to restore an earlier pair must keep it itself.
template <typename Fn>
void* StoreCallback(arj::CallbackSlot<Fn>& slot, void* user, Fn proc) {
    slot.User = user;
    slot.Proc = proc;
    return user;
}

}  // namespace

using arj::Engine;

extern "C" {

// ClearCallbacks in session.cpp keeps this proc and the warning proc when an archive is attached,
// created or closed, but their User becomes null until the setter is called again.
ARJEXPORT void* ARJAPI SetSetSignalProc(void* user, SetSignalProcFn proc) {
    return StoreCallback(Engine.Callbacks.SignalProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetWarningProc(void* user, SetWarningProcFn proc) {
    return StoreCallback(Engine.Callbacks.WarningProc, user, proc);
}
// InitArcFile, CreateArcFile and DoneArcFile empty this slot, so the host registers it after
// attaching an archive.
ARJEXPORT void* ARJAPI SetGetNextDiskProc(void* user, GetNextDiskProcFn proc) {
    return StoreCallback(Engine.Callbacks.NextDiskProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetSfxProgressProc(void* user, SetSfxProgressProcFn proc) {
    return StoreCallback(Engine.Callbacks.SfxProgressProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetFileNameProc(void* user, SetFileNameProcFn proc) {
    return StoreCallback(Engine.Callbacks.FileNameProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSkipFileProc(void* user, SkipFileProcFn proc) {
    return StoreCallback(Engine.Callbacks.SkipFileProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetCryptKeyProc(void* user, SetCryptKeyProcFn proc) {
    return StoreCallback(Engine.Callbacks.CryptKeyProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetProgressProc(void* user, SetProgressProcFn proc) {
    return StoreCallback(Engine.Callbacks.ProgressProc, user, proc);
}
ARJEXPORT void* ARJAPI SetOkToReplaceProc(void* user, OkToReplaceProcFn proc) {
    return StoreCallback(Engine.Callbacks.ReplaceProc, user, proc);
}

}  // extern "C"
