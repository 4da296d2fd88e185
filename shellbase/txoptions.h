// The option records that windows own themselves (not the options
// controller): CTXOptions, the transcript display control's record (key
// "TranscriptOpt" below the settings root), and CWIOptions, the word-index
// control's (key "WordIndexOpt"). Each window creates, loads and saves its
// own instance. Saving and failures as COptionRecord (shellbase/optionrecord.h).
//
// Threads: the user-interface thread.
#pragma once

#include "shellbase/optionrecord.h"

#include <cstdint>
#include <string>

// The display settings a transcript display control is handed: what
// CTXOptions::SetFrom takes over.
struct CTXDisplaySettings {
    int32_t boldingMode = 0;     // the control's bolding code
    int32_t showTimestamps = 1;  // non-zero: timestamps shown
    uint8_t colloquyBold = 0;    // non-zero: colloquy lines bold
    uint8_t flag1 = 1;
    uint8_t flag2 = 1;
};

class CTXOptions : public COptionRecord {
public:
    // Writes "UseThemeIfPresent", "DrawRules", "Bolding", "CopyNums",
    // "CopyCite", "ShowTimestamps" (all REG_DWORD) in one batch.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // Reads "DrawRules", "Bolding", "CopyNums", "CopyCite",
    // "ShowTimestamps", then "UseThemeIfPresent".
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "TranscriptOpt"; }

    // Takes the bolding code, the timestamp setting and the three unsaved
    // flags from the settings; null does nothing.
    void SetFrom(const CTXDisplaySettings* settings);

    bool UseThemeIfPresent = true;
    int32_t DrawRules = 0;
    int32_t Bolding = 0;
    int32_t CopyNums = 1;
    int32_t CopyCite = 0;
    int32_t ShowTimestamps = 1;
    // Never stored.
    int32_t UnsavedFlag1 = 1;
    int32_t UnsavedFlag2 = 1;
    uint8_t ColloquyBold = 0;
};

class CWIOptions : public COptionRecord {
public:
    // Both in the order "AutoExclude", "DisplayExcludeMsg", "DisplayLeft",
    // "ExcludeCommon", "CommonPath".
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "WordIndexOpt"; }

    static constexpr uint32_t kCommonPathChars = 260;

    int32_t AutoExclude = 0;
    int32_t DisplayExcludeMsg = 1;
    int32_t DisplayLeft = 0;
    int32_t ExcludeCommon = 1;
    std::string CommonPath;

private:
    Fields AllFields();
};
