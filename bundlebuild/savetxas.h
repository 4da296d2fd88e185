// CSaveTXAsSettings: the plain-text options of the transcript save-as
// dialog, key "SaveTranscriptAs" below the settings root, each a 32-bit
// number. The values are process-wide: every instance reads and writes the
// same storage (Values()), which the plain-text export reads after the
// dialog has stored it. The style presets are the fixed rows of
// kSaveTXAsPresets; the last preset, "Custom...", shows the stored values.
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <array>
#include <cstdint>

struct SSaveTXAsValues {
    int32_t Preset = 0;
    int32_t ZeroPad = 0;
    int32_t ZeroPadSize = 4;
    int32_t PageLocation = 1;
    int32_t DoubleSpace = 1;
    int32_t PageBreak = 1;
    int32_t Timestamps = 1;
    int32_t TimestampLeft = 1;
    int32_t LeftMargin = 0;
    int32_t TextLeader = 3;
    int32_t HdrFtr = 0;
    int32_t ForceNums = 0;

    bool operator==(const SSaveTXAsValues&) const = default;
};

struct SSaveTXAsPreset {
    const char* name;
    // The preset's values; Preset is its own index.
    SSaveTXAsValues values;
};

// Index of "Custom...", the preset that takes the stored values.
inline constexpr int32_t kSaveTXAsCustomPreset = 6;

// The style presets in list order; "Custom..." has no values of its own.
const std::array<SSaveTXAsPreset, 7>& SaveTXAsPresets();

class CSaveTXAsSettings : public CDrxSettings {
public:
    // Reads every value (a missing one keeps its default). True.
    bool Load(const char* location = nullptr) override;
    // Writes every value; false when one could not be written.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "SaveTranscriptAs"; }

    // The process-wide values.
    static SSaveTXAsValues& Values();
    // The defaults put back (tests).
    static void ResetValues() { Values() = SSaveTXAsValues(); }
};
