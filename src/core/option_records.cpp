#include "core/option_records.h"

#include <cstring>

#include "core/engine_state.h"
#include "core/password.h"
#include "platform/paths.h"

namespace arj {

namespace {

// Volume sizes of the presets 1..13, in bytes.
constexpr uint32_t VolumePresets[13] = {
    362496,   730112,    1213952,   1457664,   2097152,   5242880,   10485760,
    31457280, 100431872, 125959144, 250331136, 671088640, 723517440,
};

// Copies a record's string field into an engine path, cut to what fits; the
// field is read without trusting that the host terminated it.
void CopyField(char* dst, size_t dstSize, const char* field, size_t fieldSize) {
    // A field without a zero is taken at its full size; strnlen never looks beyond it.
    size_t length = strnlen(field, fieldSize);
    if (length >= dstSize) length = dstSize - 1;
    std::memcpy(dst, field, length);
    dst[length] = '\0';
}

int32_t ZeroOrOne(int32_t value) { return value == 0 || value == 1 ? value : 0; }

}  // namespace

uint32_t TranslateVolumePreset(uint32_t volumeSize) {
    // Preset 1 gives 362496; 0 and 14 lie outside the table and come back as they are.
    return volumeSize >= 1 && volumeSize <= 13 ? VolumePresets[volumeSize - 1] : volumeSize;
}

void StoreCompressionOptions(const CompExtraFeatures& record) {
    CompressionSettings& settings = Engine.Compression;
    std::memset(&settings, 0, sizeof settings);
    settings.CompressionMethod = 1;
    Engine.ReadComments = 1;

    if (record.CompressionMethod >= 0 && record.CompressionMethod <= 4)
        settings.CompressionMethod = record.CompressionMethod;
    settings.PathMode = record.PathMode;
    settings.MakeSelfExtracting = record.MakeSelfExtracting;
    const int32_t switches[6] = {record.Switch8,  record.Switch16, record.Switch20,
                                 record.Switch28, record.Switch40, record.Switch44};
    for (int i = 0; i < 6; ++i) settings.Switches[i] = ZeroOrOne(switches[i]);
    settings.Stored1444 = record.Stored1444;
    settings.Stored3780 = record.Stored3780;
    settings.Stored3784 = record.Stored3784;
    CopyField(settings.StoredText624, sizeof settings.StoredText624, record.StoredText624,
              sizeof record.StoredText624);

    // The password field holds up to 543 characters; CryptKey keeps 263.
    if (record.Password[0] != '\0' && record.GarbleFiles > 0) {
        char key[sizeof record.Password + 1];
        CopyField(key, sizeof key, record.Password, sizeof record.Password);
        StorePassword(key);
        Engine.GarbleFlag = 1;
    }
    if (record.BasePath[0] != '\0') {
        CopyField(Engine.BasePath, sizeof Engine.BasePath, record.BasePath, sizeof record.BasePath);
        SlashesToBackslashes(Engine.BasePath);
    }
    if (record.SourceBaseDir[0] != '\0') {
        CopyField(Engine.SourceBaseDir, sizeof Engine.SourceBaseDir, record.SourceBaseDir,
                  sizeof record.SourceBaseDir);
        SlashesToBackslashes(Engine.SourceBaseDir);
        // Appended even when it already ends with one: C:\src\ becomes C:\src\\.
        const size_t length = std::strlen(Engine.SourceBaseDir);
        if (length > 3 && length + 1 < sizeof Engine.SourceBaseDir) {
            Engine.SourceBaseDir[length] = '\\';
            Engine.SourceBaseDir[length + 1] = '\0';
        }
    }
    std::memcpy(&Engine.Sfx, &record.Sfx, sizeof Engine.Sfx);
    Engine.Sfx.VolumeSize = TranslateVolumePreset(Engine.Sfx.VolumeSize);
}

void StoreExtractionOptions(const DecompExtraFeatures& record) {
    std::memcpy(&Engine.Decomp, &record, sizeof Engine.Decomp);
    if (record.OutputDir[0] != '\0') {
        CopyField(Engine.OutputPath, sizeof Engine.OutputPath, record.OutputDir, sizeof record.OutputDir);
        SlashesToBackslashes(Engine.OutputPath);
        AddTrailingBackslash(Engine.OutputPath, Engine.OutputPath);
    }
    if (record.BasePath[0] != '\0') {
        CopyField(Engine.BasePath, sizeof Engine.BasePath, record.BasePath, sizeof record.BasePath);
        SlashesToBackslashes(Engine.BasePath);
    }
}

void StoreOutputPath(const char* path) {
    CopyField(Engine.OutputPath, sizeof Engine.OutputPath, path, sizeof Engine.OutputPath);
    SlashesToBackslashes(Engine.OutputPath);
    AddTrailingBackslash(Engine.OutputPath, Engine.OutputPath);
}

}  // namespace arj
