// The host's option records: what the engine copies out of them.  The engine
// keeps its own copies; the host's records are not referenced afterwards.
// Every string field is read without trusting that the host terminated it,
// and is cut to what the engine's path fits; path fields are taken with their
// slashes as backslashes (platform/host_path.h).
#pragma once
#include <cstdint>

#include "arjengine.h"

namespace arj {

// The size in bytes that a volume-size preset (1..13) stands for; any other
// value is already a size in bytes and is returned unchanged.
uint32_t TranslateVolumePreset(uint32_t volumeSize);

// Replaces Engine.Compression whole: the method when it is 0..4 (else 1),
// the path mode, the self-extracting flag, the six switches (each 0 or 1,
// anything else 0) and the stored fields; sets ReadComments.  A non-empty
// password with GarbleFiles above 0 is stored as the password (cut to its
// 263 characters) and sets GarbleFlag.  A non-empty base path or source base
// directory replaces the engine's; the source base directory gets a
// backslash appended when longer than three characters.  The self-extracting
// options are copied with their volume size preset translated.
void StoreCompressionOptions(const CompExtraFeatures& record);

// Copies the record to Engine.Decomp; a non-empty output directory replaces
// OutputPath (with a trailing backslash), a non-empty base path BasePath.
void StoreExtractionOptions(const DecompExtraFeatures& record);

// OutputPath := path with a trailing backslash.
void StoreOutputPath(const char* path);

}  // namespace arj
