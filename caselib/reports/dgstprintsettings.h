// The layout choices of a digest report (search hits and annotations with the
// transcript lines, question-and-answer pairs or image areas around them),
// kept in the user's settings under "DigestReportSettings", or
// "DigestReportUsers" / "DigestReportCodes" when the owner sets the users or
// codes flag. A print setup of no theme: the base's page layout values are
// stored beside the digest values, in the same key.
//
// Save runs in one settings batch: stored whole, or not at all and answered
// false. Load keeps the current value of anything not stored.
// Threads: the user-interface thread. Nothing throws but std::bad_alloc.
#pragma once

#include "transcript/themes/printsetup.h"

#include <cstdint>
#include <string>
#include <vector>

class CDgstPrintSettings : public CBasePS {
public:
    static constexpr const char* kThemeName = "No Theme";
    static constexpr const char* kThemeGuid = "00000000-0000-0000-0000-000000000000";
    // Texts are read with room for this many characters, the zero included.
    static constexpr uint32_t kTextChars = 255;

    CDgstPrintSettings();
    CDgstPrintSettings(const CDgstPrintSettings& other);
    ~CDgstPrintSettings() override;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override;

    int32_t nReportType = 2;
    std::string strSearchTerm;
    int32_t nSearchValue1 = 0;
    int32_t nSearchValue2 = 0;
    int32_t nSearchQAPairs = 3;
    int32_t nSearchLineLimit = 20;
    bool bSearchEntireHighlight = true;
    bool bSearchUseLineLimit = true;
    bool bSearchUseQAPairs = true;
    bool bSearchEntirePage = false;
    bool bSearchAdditionalPixels = false;
    int32_t nSearchPixelsX = 4000;
    int32_t nSearchPixelsY = 1000;
    bool bIncludeAnnots = true;
    int32_t nAnnotQAPairs = 1;
    int32_t nAnnotLineLimit = 10;
    bool bAnnotEntireHighlight = true;
    bool bAnnotUseLineLimit = true;
    bool bAnnotUseQAPairs = true;
    bool bAnnotEntirePage = false;
    int32_t nFollowUp = 0;
    bool bAnnotAdditionalPixels = false;
    int32_t nAnnotPixelsX = 4000;
    int32_t nAnnotPixelsY = 1000;
    // "Entire Page (Annot)", a value of its own beside "EntirePage (Annot)".
    bool bAnnotEntirePage2 = false;
    bool bDigestReadOnly = false;
    int32_t nOnlyNonEmptyNotes = 0;
    std::string strCommentText;
    std::vector<std::string> commentList;
    int32_t nAttachMode = 1;
    int32_t nGroupBy = 1;
    int32_t nUnstored[7] = {0, 1, 1, 1, 0, 1, 1};
    int32_t nCustomize = 0;
    int32_t nDisablePreview = 0;
    // Which key the settings use (set by the owner; codes wins).
    bool bCodes = false;
    bool bUsers = false;
    // Whether the digest's search hits are conflated: a run's choice (the
    // quick search sets it from the user's search options), never stored.
    bool bConflateHits = false;
};
