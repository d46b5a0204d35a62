#include "core/password.h"

#include <cstring>

#include "core/engine_state.h"

namespace arj {

int32_t StorePassword(const char* key) {
    // A longer key is cut rather than refused: hosts give no way to report a
    // refusal here, and the key is never applied anyway.
    const size_t length = CopyString(Engine.CryptKey, key, CryptKeySize);
    Engine.CryptKeySet = 1;
    return static_cast<int32_t>(length);
}

int32_t TakeHostKey(const char* key) {
    if (key == nullptr || key[0] == '\0') {
        Engine.CryptKeySet = 0;
        return 0;
    }
    return StorePassword(key) + 1;
}

void ClearPassword() {
    std::memset(Engine.CryptKey, 0, sizeof Engine.CryptKey);
    Engine.CryptKeySet = 0;
}

}  // namespace arj
