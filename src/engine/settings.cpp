// Option bits, the archive status, the password and the unsupported
// damage-protection functions.
#include <cstring>

#include "core/engine_state.h"
#include "core/password.h"

using arj::Engine;

extern "C" {

ARJEXPORT int32_t ARJAPI arOptionsOn(uint32_t bits) {
    // Only the low 16 bits count: with Options at 0x0003, bits 0x10004 give 0x0007 and the 0x10000
    // is dropped.
    Engine.Options = static_cast<uint16_t>(Engine.Options | (bits & 0xFFFFu));
    return Engine.Options;
}

ARJEXPORT int32_t ARJAPI arOptionsOff(uint32_t bits) {
    Engine.Options = static_cast<uint16_t>(Engine.Options & ~bits);
    return Engine.Options;
}

ARJEXPORT int32_t ARJAPI arOptionsAreOn(uint32_t mask) {
    // Every wanted bit must be set: with Options at 0x0005, mask 0x0006 answers 0. A mask whose
    // low 16 bits are zero answers 1.
    const uint16_t wanted = static_cast<uint16_t>(mask);
    return (Engine.Options & wanted) == wanted ? 1 : 0;
}

ARJEXPORT uint32_t ARJAPI GetArchiveStatus(void) { return Engine.ArchiveStatus & 0xFFFFu; }

ARJEXPORT uint32_t ARJAPI SetArchiveStatus(uint32_t value) {
    Engine.ArchiveStatus = value & 0xFFFFu;
    return Engine.ArchiveStatus;
}

ARJEXPORT int32_t ARJAPI SetCryptKey(const char* key) {
    // A null or empty key just drops the CryptKeySet flag, without calling StorePassword, and
    // answers 0.
    if (key == nullptr || key[0] == '\0') {
        Engine.CryptKeySet = 0;
        return 0;
    }
    // The host gets StorePassword's result shifted up by one.
    return arj::StorePassword(key) + 1;
}

// One function under three names: damage protection is not supported.
ARJEXPORT void ARJAPI AddDamageProtXionArc(void) { Engine.ArchiveStatus = StatusNotSupported; }
ARJEXPORT void ARJAPI BuildUnDamagedArc(void) { Engine.ArchiveStatus = StatusNotSupported; }
ARJEXPORT void ARJAPI StripDamageProtXionArc(void) { Engine.ArchiveStatus = StatusNotSupported; }

}  // extern "C"
