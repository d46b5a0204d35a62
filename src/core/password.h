// The stored password.  The engine keeps it for the host but applies it
// nowhere: it writes no garbled entries and refuses to extract them.
#pragma once
#include <cstdint>

namespace arj {

// Copies a non-empty key into CryptKey, cut to its 263 characters, and sets
// CryptKeySet.  Returns the length stored.
int32_t StorePassword(const char* key);
// The key a host hands over: a null or empty key only clears CryptKeySet
// (the stored characters stay), any other is stored as StorePassword does.
// Returns 0 for a cleared key, else the length stored + 1.
int32_t TakeHostKey(const char* key);
// Clears CryptKey and CryptKeySet (both resets).
void ClearPassword();

}  // namespace arj
