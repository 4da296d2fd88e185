// A theme: the look of a published transcript. Company information, header
// and footer texts, cover page, errata sheet, e-mail text, splash text,
// stationery, and one print setup per kind of printout.
//
// A theme is a registry-stored object whose object name is its GUID text.
// Its parent key is "Themes" in multi-theme mode (its values below
// Themes\<GUID>, each part below Themes\<GUID>\<part>) and empty in
// single-theme mode (its values in the settings root key, the print setups
// below their fixed keys, the company information below "CompanyInfo").
// In multi-theme mode its documents are files named after it below the theme
// data folder (GetThemeFilePath, rgsobject.h).
//
// Ownership: the theme owns all its parts. Registered themes belong to the
// theme manager; working copies (IsOwnedCopy) are deleted by
// CThemeManager::ReleaseClone. Threads: the user-interface thread.
// Failures: nothing is reported to the user; missing registry values keep
// defaults; a document file that cannot be written keeps its old file name
// and makes WriteThemeFiles answer false. Save stores the theme and its parts
// in one settings batch: all of it or, after a failed write, none (false).
#pragma once

#include "transcript/themes/companyinfo.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/rgsobject.h"

#include <array>
#include <memory>
#include <string>

class CStationery;
class CTXAuxData;

// The print types callers pass to GetPrintSetup.
namespace ThemePrintType {
inline constexpr int kFullSizeTranscript = 0;
inline constexpr int kFullSizeTranscriptAlt = 1;
inline constexpr int kCondensedTranscript = 2;
inline constexpr int kWordIndex = 3;
inline constexpr int kWordIndexAlt = 4;
inline constexpr int kDictionary = 5;
inline constexpr int kErrataSheet = 6;
inline constexpr int kCoverPage = 7;
inline constexpr int kFullSizePleading = 8;
inline constexpr int kCondensedPleading = 9;
inline constexpr int kFullSizeDocument = 10;
inline constexpr int kCondensedDocument = 11;
inline constexpr int kFullSizeResearch = 12;
inline constexpr int kCondensedResearch = 13;
}  // namespace ThemePrintType

class CThemeSD : public CRgsObject {
public:
    // The index of each setup in the theme's list (the order they are
    // created, saved and loaded in).
    enum SetupIndex {
        kFullSizePS = 0,
        kCondensedPS,
        kWordIndexPS,
        kDictionaryPS,
        kCoverPagePS,
        kErrataSheetPS,
        kFullSizePleadingPS,
        kCondensedPleadingPS,
        kFullSizeDocumentPS,
        kCondensedDocumentPS,
        kFullSizeResearchPS,
        kCondensedResearchPS,
        kSetupCount
    };
    // Sub-key names of the setups, in SetupIndex order, and their fixed keys.
    static const char* const kSetupSubKeys[kSetupCount];
    static const char* const kSetupFixedKeys[kSetupCount];

    // A missing or empty GUID is replaced by a new one.
    CThemeSD(const std::string& parentKey = {}, const std::string& guid = {}, const std::string& name = {});
    // A full copy with fresh parts; the owned-copy flag is not copied.
    CThemeSD(const CThemeSD& other);
    CThemeSD& operator=(const CThemeSD&) = delete;
    ~CThemeSD() override;

    // The seven values of the theme's own key, then its parts.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;

    // Everything but the GUID and the owned-copy flag.
    void Assign(const CThemeSD& other);
    // Stores a file-name-safe form of the name (MakeFileNameSafe).
    void SetThemeName(const std::string& name);
    const std::string& GetThemeName() const { return m_themeName; }
    const std::string& GetThemeVersion() const { return m_themeVersion; }
    void SetThemeVersion(const std::string& version) { m_themeVersion = version; }
    // The kept key path of the theme and all nineteen parts.
    void SetKeyPath(const std::string& path);
    // The object name of theme and parts; their key paths are built again.
    void SetGuid(const std::string& guid);
    // The parent key of the theme and all parts.
    void SetParentKeyAll(const std::string& parentKey);

    // By print type; unknown types give the full-size transcript setup.
    CBasePS* GetPrintSetup(int printType) const;
    CBasePS* GetSetup(SetupIndex index) const { return m_setups[index].get(); }

    // Whether two themes give a transcript the same look.
    bool IsEqual(const CThemeSD& other) const;
    // Takes the transcript's presentation into the theme.
    bool ImportFromAuxData(const CTXAuxData& auxData);
    // Writes the theme's presentation into the transcript's record.
    bool ApplyToAuxData(CTXAuxData& auxData);
    // Writes the used documents and the stationery into the theme files,
    // each part even when an earlier one failed; false when any part could
    // not be written (that part keeps its old file name; each failure is
    // logged with the part and the path).
    [[nodiscard]] bool WriteThemeFiles();

    CCompanyInfo& GetCompanyInfo() { return *m_companyInfo; }
    const CCompanyInfo& GetCompanyInfo() const { return *m_companyInfo; }
    CHdrFtr& GetHdrFtr() { return *m_hdrFtr; }
    const CHdrFtr& GetHdrFtr() const { return *m_hdrFtr; }
    CRtfRgsObject& GetCoverPage() { return *m_coverPage; }
    const CRtfRgsObject& GetCoverPage() const { return *m_coverPage; }
    CRtfRgsObject& GetEmailText() { return *m_emailText; }
    const CRtfRgsObject& GetEmailText() const { return *m_emailText; }
    CRtfRgsObject& GetErrataSheet() { return *m_errataSheet; }
    const CRtfRgsObject& GetErrataSheet() const { return *m_errataSheet; }
    CSplashText& GetSplashText() { return *m_splashText; }
    const CSplashText& GetSplashText() const { return *m_splashText; }
    CStationery& GetStationery() { return *m_stationery; }
    const CStationery& GetStationery() const { return *m_stationery; }

    bool HasHdrFtr() const { return m_bHasHdrFtr; }
    bool HasCoverPage() const { return m_bHasCoverPage; }
    bool HasEmailText() const { return m_bHasEmailText; }
    bool HasSplashScreen() const { return m_bHasSplashScreen; }
    bool HasErrataSheet() const { return m_bHasErrataSheet; }
    bool HasStationery() const { return m_bHasStationery; }
    void SetHasHdrFtr(bool value) { m_bHasHdrFtr = value; }
    void SetHasCoverPage(bool value) { m_bHasCoverPage = value; }
    void SetHasSplashScreen(bool value) { m_bHasSplashScreen = value; }
    void SetHasErrataSheet(bool value) { m_bHasErrataSheet = value; }
    void SetHasStationery(bool value) { m_bHasStationery = value; }

    bool IsOwnedCopy() const { return m_bOwnedCopy; }
    void SetOwnedCopy(bool value) { m_bOwnedCopy = value; }
    bool IsLoaded() const { return m_bLoaded; }

private:
    void CreateParts();
    // Calls f on every part (the twelve setups first).
    template <typename F>
    void ForEachPart(F f);
    // The print setups, parts and part flags of other (the e-mail text is
    // always present).
    void CopyParts(const CThemeSD& other);

    std::string m_themeName;
    std::string m_themeVersion;
    std::array<std::unique_ptr<CBasePS>, kSetupCount> m_setups;
    std::unique_ptr<CCompanyInfo> m_companyInfo;
    std::unique_ptr<CHdrFtr> m_hdrFtr;
    std::unique_ptr<CRtfRgsObject> m_coverPage;
    std::unique_ptr<CRtfRgsObject> m_emailText;
    std::unique_ptr<CRtfRgsObject> m_errataSheet;
    std::unique_ptr<CSplashText> m_splashText;
    std::unique_ptr<CStationery> m_stationery;
    bool m_bHasHdrFtr = false;
    bool m_bHasCoverPage = false;
    bool m_bHasEmailText = true;
    bool m_bHasSplashScreen = false;
    bool m_bHasErrataSheet = false;
    bool m_bHasStationery = false;
    bool m_bOwnedCopy = false;
    bool m_bLoaded = false;
};
