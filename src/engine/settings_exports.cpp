// Settings and callbacks: the option bits, the archive status, the password,
// the option records (core/option_records.h), the unsupported
// damage-protection functions, the thread count and the callback setters.
#include "arjengine.h"
#include "core/engine_state.h"
#include "core/option_records.h"
#include "core/password.h"
#include "core/thread_setting.h"
#include "platform/code_page.h"
#include "rewrite/add_threads.h"

namespace {

// Stores the host's pair in its slot, replacing what was there (a null proc
// unregisters), and returns user.
template <typename Fn>
void* StoreCallback(arj::CallbackSlot<Fn>& slot, void* user, Fn proc) {
    slot.User = user;
    slot.Proc = proc;
    // The host gets back the pointer it just passed, not the one replaced, so a host that wants to
    // restore an earlier pair has to remember it itself.
    return user;
}

}  // namespace

using arj::Engine;

extern "C" {

// ---- Option bits and status ----------------------------------------------------

ARJEXPORT int32_t ARJAPI arOptionsOn(uint32_t bits) {
    // Adds to the bits already on; 0x0001 with bits 0x0004 gives 0x0005. Bits above the low 16 are
    // ignored.
    Engine.Options = static_cast<uint16_t>(Engine.Options | (bits & 0xFFFFu));
    return Engine.Options;
}

ARJEXPORT int32_t ARJAPI arOptionsOff(uint32_t bits) {
    // Clearing a bit that is already off changes nothing: 0x0007 without 0x000A leaves 0x0005.
    Engine.Options = static_cast<uint16_t>(Engine.Options & ~bits);
    return Engine.Options;
}

ARJEXPORT int32_t ARJAPI arOptionsAreOn(uint32_t mask) {
    // The mask is cut to 16 bits before the comparison, so higher bits can't make the answer 0,
    // and an empty mask answers 1.
    const uint16_t wanted = static_cast<uint16_t>(mask);
    return (Engine.Options & wanted) == wanted ? 1 : 0;
}

ARJEXPORT uint32_t ARJAPI GetArchiveStatus(void) { return arj::Status() & 0xFFFFu; }

ARJEXPORT uint32_t ARJAPI SetArchiveStatus(uint32_t value) {
    // The value is cut to 16 bits before it is stored: 0x10005 becomes 5.
    arj::SetStatus(value & 0xFFFFu);
    return arj::Status();
}

// ---- Password and option records -----------------------------------------------

ARJEXPORT int32_t ARJAPI SetCryptKey(const char* key) { return arj::TakeHostKey(key); }

// A null record is ignored and leaves the options stored earlier in force; they also outlast both
// session resets.
ARJEXPORT void ARJAPI SetCompExtraFeatures(const CompExtraFeatures* record) {
    if (record != nullptr) arj::StoreCompressionOptions(*record);
}

ARJEXPORT void ARJAPI SetDecompExtraFeatures(const DecompExtraFeatures* record) {
    if (record != nullptr) arj::StoreExtractionOptions(*record);
}

// Null is ignored rather than clearing the directory. The per-archive reset keeps the path, the
// full reset empties it.
ARJEXPORT void ARJAPI SetOutputPath(const char* path) {
    if (path != nullptr) arj::StoreOutputPath(path);
}

// The threads adding compresses on, kept for the library's life.
ARJEXPORT int32_t ARJAPI SetThreadCountArc(int32_t threads) { return arj::SetThreadSetting(threads); }

ARJEXPORT int32_t ARJAPI SetSegmentedModeArc(int32_t on) { return arj::SetSegmentedSetting(on); }

// The pair of code pages names and comments are converted between, kept for
// the library's life.
ARJEXPORT int32_t ARJAPI SetCodePagesArc(int32_t oemPage, int32_t ansiPage) {
    return arj::SelectCodePages(oemPage, ansiPage) ? 1 : 0;
}

// One function under three names: damage protection is not supported.
ARJEXPORT void ARJAPI AddDamageProtXionArc(void) { arj::SetStatus(StatusNotSupported); }
ARJEXPORT void ARJAPI BuildUnDamagedArc(void) { arj::SetStatus(StatusNotSupported); }
ARJEXPORT void ARJAPI StripDamageProtXionArc(void) { arj::SetStatus(StatusNotSupported); }

// ---- Callbacks -------------------------------------------------------------------

ARJEXPORT void* ARJAPI SetSetSignalProc(void* user, SetSignalProcFn proc) {
    return StoreCallback(Engine.Callbacks.SignalProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetWarningProc(void* user, SetWarningProcFn proc) {
    return StoreCallback(Engine.Callbacks.WarningProc, user, proc);
}
ARJEXPORT void* ARJAPI SetSetRenamedProc(void* user, SetRenamedProcFn proc) {
    return StoreCallback(Engine.Callbacks.RenamedProc, user, proc);
}
ARJEXPORT void* ARJAPI SetEntryFailedProc(void* user, EntryFailedProcFn proc) {
    return StoreCallback(Engine.Callbacks.EntryFailedProc, user, proc);
}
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
