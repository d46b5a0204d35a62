// Test seams: make the Nth call of one kind of operation fail (or, for
// writes, come short).  Only tests arm them; when nothing is armed each seam
// costs one predictable branch on a global flag.
#pragma once
#include <atomic>
#include <cstdint>

namespace arj {

enum class FaultSite : int {
    Alloc,
    Open,
    Read,
    Write,      // the write fails (-1)
    ShortWrite, // the write writes half of what it was asked (at least 0 bytes)
    Seek,       // also tell and length queries
    Close,
    Delete,
    Rename,
    Truncate,
    Flush,
    Count
};

namespace fault {

extern bool Armed;  // true while any site is armed

// Arms site so that its nth call from now (1 = the next one) fails.  n <= 0
// disarms it.  Arming one site leaves the others as they are.
void FailAt(FaultSite site, int64_t nth);
// Simulates the process dying at the nth call of site from now (1 = the
// next one): that call and every later call at every site fail, since
// nothing a dead process asks for reaches the disk.  What the file system
// holds afterwards is what a crash at that point leaves.  Reset ends it.
void KillAt(FaultSite site, int64_t nth);
// Runs action(context) once, just before the nth read from now (1 = the
// next one) goes to the system, so that a test can change a file between
// two reads of it.  The read itself then runs as usual.
void RunBeforeRead(int64_t nth, void (*action)(void*), void* context);
// Whether a kill armed with KillAt has happened: what runs after it stands
// for what a dead process no longer does.
bool Dead();
// Disarms every site and clears the counters.
void Reset();
// Number of calls seen at site since the last Reset (counted only while
// counting is on, see StartCounting).
int64_t Calls(FaultSite site);
// Counts calls at every site without failing any, to size a sweep.
void StartCounting();

// Libraries loaded and released through LoadModule and UnloadModule since
// the last Reset (counted always), so tests can check every load is paired
// with a release.  The backends call the Note functions.
int64_t ModulesLoaded();
int64_t ModulesReleased();
void NoteModuleLoaded();
void NoteModuleReleased();

// The attributes the last SetAttributes call asked for since the last Reset
// (0xFFFFFFFF: none; noted always), so tests see bits the file system does
// not show back: the archive bit under the posix model and under Wine.
uint32_t LastAttributesSet();
void NoteAttributesSet(uint32_t attributes);

// Points inside an operation where a test runs code of its own, to play
// another process acting at that moment: after an output path was looked
// along and before its folder is opened, and after the folder was opened
// and before the file is made in it.  A null hook clears the point; Reset
// clears every point.
enum class HookPoint : int { OutputPathChecked, OutputFolderOpened, Count };
using Hook = void (*)(void* context);
void SetHook(HookPoint point, Hook hook, void* context);
extern bool HooksSet;
void RunHookSlow(HookPoint point);
inline void RunHook(HookPoint point) {
    if (HooksSet) RunHookSlow(point);
}

// Makes every call at site fail while on, on any thread, until switched off
// or Reset.  Unlike the countdowns it counts nothing and leaves the engine's
// thread count alone (EngineThreadCount), so that it reaches work done on
// worker threads: it stands for a lasting condition such as a full disk.
void FailEvery(FaultSite site, bool on);
extern std::atomic<bool> Steady;  // true while any site fails every call

// Called by the seams: true when this call must fail.
bool ShouldFailSlow(FaultSite site);
bool FailsEvery(FaultSite site);
inline bool ShouldFail(FaultSite site) {
    return (Armed && ShouldFailSlow(site)) || (Steady.load(std::memory_order_relaxed) && FailsEvery(site));
}

}  // namespace fault
}  // namespace arj
