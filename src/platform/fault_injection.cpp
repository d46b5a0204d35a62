// Test seams.  Each site keeps a countdown: FailAt sets it to n, every call
// seen at the site takes one off, and the call that brings it to zero fails.
// The site is then disarmed, so the operation can be retried and work.
// A kill is a countdown of its own that, once run out, fails every call.
// `Armed` is the one flag the inline check reads; it stays true while any
// countdown runs, a kill is pending or has happened, or counting is on.
#include "platform/fault_injection.h"

namespace arj {
namespace fault {

bool Armed = false;
std::atomic<bool> Steady{false};

namespace {

constexpr int SiteCount = static_cast<int>(FaultSite::Count);

int64_t Countdown[SiteCount];
std::atomic<bool> Failing[SiteCount];
int64_t CallsSeen[SiteCount];
bool Counting = false;
int KillSite = -1;         // the site whose countdown kills, -1 for none
int64_t KillCountdown = 0;
bool Killed = false;
int64_t ReadActionCountdown = 0;
void (*ReadAction)(void*) = nullptr;
void* ReadActionContext = nullptr;
int64_t Loaded = 0;
int64_t Released = 0;
uint32_t AttributesSet = 0xFFFFFFFFu;
constexpr int HookCount = static_cast<int>(HookPoint::Count);
Hook Hooks[HookCount];
void* HookContexts[HookCount];

int IndexOf(FaultSite site) {
    int index = static_cast<int>(site);
    return index >= 0 && index < SiteCount ? index : -1;
}

void UpdateArmed() {
    bool any = Counting || Killed || KillCountdown > 0 || ReadActionCountdown > 0;
    for (int i = 0; i < SiteCount && !any; ++i) any = Countdown[i] > 0;
    Armed = any;
}

}  // namespace

void FailAt(FaultSite site, int64_t nth) {
    int index = IndexOf(site);
    if (index < 0) return;
    Countdown[index] = nth > 0 ? nth : 0;
    UpdateArmed();
}

void KillAt(FaultSite site, int64_t nth) {
    int index = IndexOf(site);
    if (index < 0) return;
    KillSite = nth > 0 ? index : -1;
    KillCountdown = nth > 0 ? nth : 0;
    UpdateArmed();
}

void Reset() {
    for (int i = 0; i < SiteCount; ++i) {
        Countdown[i] = 0;
        CallsSeen[i] = 0;
    }
    Counting = false;
    KillSite = -1;
    KillCountdown = 0;
    Killed = false;
    ReadActionCountdown = 0;
    ReadAction = nullptr;
    Armed = false;
    Loaded = 0;
    Released = 0;
    AttributesSet = 0xFFFFFFFFu;
    for (int i = 0; i < HookCount; ++i) Hooks[i] = nullptr;
    HooksSet = false;
    for (int i = 0; i < SiteCount; ++i) Failing[i].store(false);
    Steady.store(false);
}

void FailEvery(FaultSite site, bool on) {
    const int index = IndexOf(site);
    if (index < 0) return;
    Failing[index].store(on);
    bool any = false;
    for (int i = 0; i < SiteCount; ++i) any = any || Failing[i].load();
    Steady.store(any);
}

bool FailsEvery(FaultSite site) {
    const int index = IndexOf(site);
    return index >= 0 && Failing[index].load(std::memory_order_relaxed);
}

bool HooksSet = false;

void SetHook(HookPoint point, Hook hook, void* context) {
    const int index = static_cast<int>(point);
    if (index < 0 || index >= HookCount) return;
    Hooks[index] = hook;
    HookContexts[index] = context;
    HooksSet = false;
    for (int i = 0; i < HookCount; ++i) HooksSet = HooksSet || Hooks[i] != nullptr;
}

void RunHookSlow(HookPoint point) {
    const int index = static_cast<int>(point);
    if (index >= 0 && index < HookCount && Hooks[index] != nullptr) Hooks[index](HookContexts[index]);
}

int64_t ModulesLoaded() { return Loaded; }
int64_t ModulesReleased() { return Released; }
void NoteModuleLoaded() { ++Loaded; }
void NoteModuleReleased() { ++Released; }
uint32_t LastAttributesSet() { return AttributesSet; }
void NoteAttributesSet(uint32_t attributes) { AttributesSet = attributes; }

int64_t Calls(FaultSite site) {
    int index = IndexOf(site);
    return index < 0 ? 0 : CallsSeen[index];
}

bool Dead() { return Killed; }

void RunBeforeRead(int64_t nth, void (*action)(void*), void* context) {
    ReadActionCountdown = nth > 0 && action != nullptr ? nth : 0;
    ReadAction = action;
    ReadActionContext = context;
    UpdateArmed();
}

void StartCounting() {
    Counting = true;
    Armed = true;
}

bool ShouldFailSlow(FaultSite site) {
    int index = IndexOf(site);
    if (index < 0) return false;
    if (Counting) ++CallsSeen[index];
    if (site == FaultSite::Read && ReadActionCountdown > 0 && --ReadActionCountdown == 0) {
        UpdateArmed();
        ReadAction(ReadActionContext);
    }
    if (Killed) return true;
    if (index == KillSite && KillCountdown > 0 && --KillCountdown == 0) {
        Killed = true;
        return true;
    }
    if (Countdown[index] <= 0 || --Countdown[index] > 0) return false;
    UpdateArmed();
    return true;
}

}  // namespace fault
}  // namespace arj
