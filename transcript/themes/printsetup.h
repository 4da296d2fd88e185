// Print setups: every layout choice of one kind of printout (margins,
// borders, fonts, page numbers, zoom; for transcripts the page layout, time
// stamps, line numbers, notes, annotations and the notary seal).
//
// A theme owns twelve of them. Each is a registry-stored object: below its
// theme's key in multi-theme mode, else below its fixed key directly under
// the settings root key (kFixedKey of each class). A transcript file carries
// a copy of six of them (ReadFromTranscript / WriteToTranscript, over the
// bounded readers of transcript/stream/auxstream.h).
//
// The members are a plain record that the printing code reads and the
// page-setup sheets edit; they are public. Margins are thousandths of an
// inch; the meaning of position, mode and bold codes belongs to printing.
//
// The record is described once, as a table of fields per class (Fields()
// below: registry name, member, kind, whether copied and compared); Save,
// Load, Assign and IsEqual are derived from the tables. The transcript copy
// keeps its own order and is written out by hand (it is a file layout).
//
// Threads: the user-interface thread. Failures: missing or unreadable
// registry values keep the current member values; a read-only setup does
// not save (false); a Save is one settings batch, so a failed write leaves
// every value as it was and answers false; a transcript copy that cannot be
// read answers false and names the field in the reader's error.
#pragma once

#include "transcript/themes/companyinfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CTXAuxReader;
class CTXAuxWriter;

// ---- adjustments of document items ------------------------------------------

class CDocItemType {
public:
    virtual ~CDocItemType() = default;
};

class CDocAdjustmentUnits {
public:
    virtual ~CDocAdjustmentUnits() = default;
};

class CDocItemAdjustment : public CDocItemType, public CDocAdjustmentUnits {
public:
    // The document item type of the notary seal.
    static constexpr int kNotarySeal = 6;

    explicit CDocItemAdjustment(int units) : m_nUnits(units) {}
    ~CDocItemAdjustment() override = default;

    virtual float GetVertical() const = 0;
    virtual float GetHorizontal() const = 0;
    virtual bool ForceSealRight() const = 0;
    virtual bool GetFlag4() const = 0;
    virtual bool GetFlag5() const = 0;
    virtual bool GetFlag6() const = 0;
    virtual bool AdjustText() const = 0;
    // The factor that turns the units into inches (unknown codes: inches).
    virtual float GetUnitFactor() const;

    int GetUnits() const { return m_nUnits; }

protected:
    int m_nUnits;
};

class CNotarySealAdjustment : public CDocItemAdjustment {
public:
    // Offsets given in the units; kept in inches.
    CNotarySealAdjustment(float horizontal, float vertical, int units, bool adjustText, bool forceRight);

    float GetVertical() const override { return m_fVertical; }
    float GetHorizontal() const override { return m_fHorizontal; }
    bool ForceSealRight() const override { return m_bForceRight; }
    bool GetFlag4() const override { return false; }
    bool GetFlag5() const override { return false; }
    bool GetFlag6() const override { return false; }
    bool AdjustText() const override { return m_bAdjustText; }

private:
    float m_fVertical;
    float m_fHorizontal;
    bool m_bForceRight;
    bool m_bAdjustText;
};

// ---- the record, described once ------------------------------------------------

// How a field is stored (registry and INI alike):
//   kNumber    WriteInt / GetInt
//   kFlag      1 or 0 / GetBool
//   kFont      the text / read only when it fits a font field (kFontField)
//   kText      the text / up to 254 characters
//   kIssueList CTxPS::FormatIssueList / CTxPS::ParseIssueList of the text
enum class PrintSetupFieldKind { kNumber, kFlag, kFont, kText, kIssueList };

// One field of a setup class. Exactly the member of the kind is set.
// A field without a registry name lives in memory and in the transcript copy
// only. Fonts compare without regard to case, everything else exactly.
template <class Setup>
struct PrintSetupField {
    const char* key;  // registry value name, or null
    PrintSetupFieldKind kind;
    int32_t Setup::*number;
    bool Setup::*flag;
    std::string Setup::*text;  // kFont and kText
    std::vector<int32_t> Setup::*issues;
    bool copied;           // Assign copies it
    bool compared;         // IsEqual compares it
    bool caseKey;          // stored below the case-specific key (the case prefix)
    const char* olderKey;  // an older name Load reads first (the newer one wins), or null
};

// ---- the base setup -------------------------------------------------------

class CBasePS : public CRgsObject {
public:
    static constexpr const char* kFixedKey = "DefaultPrintSetup";
    // A font face name field: 33 bytes, so at most 32 characters are kept
    // from a transcript and at most 31 from the registry.
    static constexpr size_t kFontField = 33;

    CBasePS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {});
    CBasePS(const CBasePS& other);
    ~CBasePS() override;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    // With a parent key: the kept key path; otherwise the override key name
    // when set, else the class's fixed key.
    std::string GetKeyName() const override;

    virtual void UpgradeValues();
    virtual bool SetReadOnly(bool readOnly);
    // Reads the notary seal adjustment into the adjustments (item type 6).
    virtual void LoadAdjustments();

    // The transcript copy of the setup (the base record here; the transcript
    // and word index setups add theirs). Both answer false at the first
    // failure.
    virtual bool ReadFromTranscript(CTXAuxReader& reader);
    virtual bool WriteToTranscript(CTXAuxWriter& writer) const;

    // Copies the layout of other (not the key identity, adjustments,
    // read-only flag, override key name or zoom scale).
    void Assign(const CBasePS& other);
    bool IsEqual(const CBasePS& other) const;

    // The fields of the base record, in the order Save writes them (a new
    // key enumerates its values in that order). Each derived class that adds
    // fields has a Fields() of its own with only those.
    static std::span<const PrintSetupField<CBasePS>> Fields();

    std::shared_ptr<CDocItemAdjustment> GetAdjustment(int itemType) const;
    bool IsReadOnly() const { return bReadOnly; }
    const CHdrFtr& GetHdrFtr() const { return m_hdrFtr; }
    CHdrFtr& GetHdrFtr() { return m_hdrFtr; }
    virtual const char* GetFixedKeyName() const { return kFixedKey; }

    std::map<int, std::shared_ptr<CDocItemAdjustment>> adjustments;
    bool bReadOnly = false;
    bool bFlag1 = true;
    bool bFlag2 = true;
    int32_t nInternalBorder = 2;
    int32_t nExternalBorder = 2;
    int32_t nExternalShadow = 1;
    int32_t nBorderLeft = 1;
    int32_t nBorderRight = 1;
    int32_t nBorderTop = 1;
    int32_t nBorderBottom = 1;
    int32_t nBorderCover = 1;
    int32_t nBorderBody = 1;
    int32_t nLeftMargin = 500;
    int32_t nTopMargin = 500;
    int32_t nRightMargin = 500;
    int32_t nBottomMargin = 500;
    int32_t nPageNumPos = 2;
    int32_t nCondensedPagePos = 2;
    int32_t nPageRangePos = 5;
    int32_t nPageOrderPos = 5;
    std::string szFullSizedFont = "Courier New";
    int32_t nFullSizedPitch = 13;
    int32_t nFullSizedBold = 0;
    std::string szWordIndexFont = "Times New Roman";
    int32_t nWordIndexPitch = 12;
    int32_t nWordIndexBold = 1;
    std::string szPageNumberFont = "Courier New";
    int32_t nPageNumberPitch = 13;
    int32_t nPageNumberBold = 0;
    std::string szHdrFtrFont = "Courier New";
    int32_t nHdrFtrPitch = 13;
    int32_t nHdrFtrBold = 0;
    int32_t nHdrFtrPadding = 15;
    int32_t nHdrOnCondensedPgs = 0;
    int32_t nNoCoverPagePrint = 0;
    int32_t nBlankDuplexAfterCover = 1;
    int32_t nPageNumSwapDuplex = 1;
    int32_t nPageNumPage = 1;
    int32_t nPageNumInMargin = 1;
    int32_t nFurtherValue = 0;
    int32_t nPageNumInsideHdrFtr = 1;
    bool bPageNumberBrackets = false;
    int32_t nValue1 = 0;
    int32_t nValue2 = 0;
    int32_t nValue3 = 0;
    int32_t nCondensed = 0;
    // Left unset by most constructors in the older design; false here, and a
    // transcript's copy supplies it.
    bool bWordIndexUsesFullSizeFont = false;
    std::string szCasePrefix;
    std::string szOverrideKeyName;
    int32_t nZoomPercent = 100;
    int32_t nZoomScale = 0;
    bool bIsBestFit = true;

protected:
    // The base record of the transcript copy.
    bool ReadBaseRecord(CTXAuxReader& reader);
    bool WriteBaseRecord(CTXAuxWriter& writer) const;
    // A font read from the registry: kept only when it fits the field.
    void GetFont(const char* name, std::string& font);
    static bool ReadFont(CTXAuxReader& reader, std::string& font);
    static bool WriteFont(CTXAuxWriter& writer, const std::string& font);
    // The key name for the case-specific values: case prefix + key name.
    std::string CaseKeyName() const;

    // The operations over a table of fields of Setup (this object's class or
    // a base of it).
    template <class Setup>
    void SaveFields(std::span<const PrintSetupField<Setup>> fields);
    template <class Setup>
    void LoadFields(std::span<const PrintSetupField<Setup>> fields);
    template <class Setup>
    static void CopyFields(Setup& target, const Setup& source, std::span<const PrintSetupField<Setup>> fields);
    template <class Setup>
    static bool EqualFields(const Setup& a, const Setup& b, std::span<const PrintSetupField<Setup>> fields);

    CHdrFtr m_hdrFtr;
};

class CCoverPagePS : public CBasePS {
public:
    static constexpr const char* kFixedKey = "FSCoverPrintSetup";
    CCoverPagePS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {});
    CCoverPagePS(const CCoverPagePS& other) = default;
    ~CCoverPagePS() override;
    const char* GetFixedKeyName() const override { return kFixedKey; }
};

class CErrataSheetPS : public CBasePS {
public:
    static constexpr const char* kFixedKey = "ErrataPrintSetup";
    CErrataSheetPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {});
    CErrataSheetPS(const CErrataSheetPS& other) = default;
    ~CErrataSheetPS() override;
    const char* GetFixedKeyName() const override { return kFixedKey; }
};

// ---- transcript setups ------------------------------------------------------

class CTxPS : public CBasePS {
public:
    static constexpr const char* kFixedKey = "TranscriptPrintSetup";
    static constexpr const char* kCondensedFixedKey = "CondensedTranscriptPrintSetup";
    // The file whose presence in the system folder says the import wizard's
    // settings are present.
    static constexpr const char* kImportWizardFile = "ingrel.ini";

    CTxPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {},
          bool condensed = false);
    CTxPS(const CTxPS& other);
    ~CTxPS() override;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    void UpgradeValues() override;
    bool ReadFromTranscript(CTXAuxReader& reader) override;
    bool WriteToTranscript(CTXAuxWriter& writer) const override;
    const char* GetFixedKeyName() const override { return nCondensed ? kCondensedFixedKey : kFixedKey; }

    void Assign(const CTxPS& other);
    bool IsEqual(const CTxPS& other) const;
    // The fields the transcript setups add, in the order Save writes them.
    static std::span<const PrintSetupField<CTxPS>> Fields();
    bool ShowAnnotationsInFooter() const { return nAnnotColorPrint != 0 && nDisplayAnnotationsInFooter != 0; }

    // The selected issues as stored ("%d" joined with ","; "0" for none) and
    // back; see the .cpp for the rules.
    static std::string FormatIssueList(const std::vector<int32_t>& issues);
    static std::vector<int32_t> ParseIssueList(const std::string& text);
    // The folder probed for kImportWizardFile ($QUOVELLA_WINDOWS_DIR, else
    // the per-user configuration folder of the program).
    static std::string ImportWizardFolder();

    int32_t nTranscriptColumns = 1;
    int32_t nTranscriptRows = 1;
    int32_t nRetroSel = -1;
    int32_t nPageLayoutOrder = 0;
    int32_t nHasTimeStamps = 1;
    int32_t nTimeStampMode = 0;
    int32_t nMarginTimeStamps = 0;
    int32_t nAppendWordIndex = 0;
    int32_t nLineToTextSpaces = 3;
    int32_t nWhichCondensed = 1;
    int32_t nStartFullSized = 1;
    int32_t nEndFullSized = 0;
    int32_t nNotesMode = 0;
    int32_t nCentreNotesColumn = 0;
    int32_t nImportWizardSettings = 0;
    int32_t nExpandBy = 0;
    int32_t nDoubleSpacing = 1;
    int32_t nFullPageHeight = 0;
    bool bUseSpacing = true;
    int32_t nNoHdrFirstPage = 0;
    int32_t nMarginLineNums = 0;
    int32_t nFirstPageLineNumber = 1;
    int32_t nLastPagesLineNumber = 0;
    bool bLineNumberParens = false;
    bool bSpeakerBolding = false;
    int32_t nPrintPitch = 0;
    std::string szCondensedFont = "Times New Roman";
    std::string szTimeStampFont = "Courier New";
    int32_t nTimeStampPitch = 13;
    int32_t nTimeStampBold = 0;
    std::string szAlternateFont = "Courier New";
    int32_t nAlternatePitch = 13;
    int32_t nAlternateBold = 0;
    std::string szLineNumberFont = "Courier New";
    int32_t nLineNumberPitch = 13;
    int32_t nLineNumberBold = 0;
    int32_t nStartAlternate = 0;
    int32_t nEndAlternate = 0;
    int32_t nCondensedPageNum = 1;
    int32_t nCondensedPageRange = 1;
    int32_t nTextBold = 3;
    int32_t nPrintUniqueID = 0;
    int32_t nPrintSigDetails = 1;
    bool bPrintSigImage = true;
    bool bPrintSeal = true;
    int32_t nAnnotColorPrint = 0;
    int32_t nActiveIssuesOnly = 0;
    int32_t nPrintQuickmarks = 0;
    int32_t nIncludeNoIssues = 0;
    int32_t nAnnotPrintMode = 0;
    std::vector<int32_t> selectedIssues;
    bool bSelectAllIssues = true;
    int32_t nDisplayAnnotationsInFooter = 0;

};

class CPleadingPS : public CTxPS {
public:
    static constexpr const char* kFixedKey = "PleadingPrintSetup";
    static constexpr const char* kCondensedFixedKey = "CondensedPleadingPrintSetup";
    CPleadingPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {},
                bool condensed = false);
    CPleadingPS(const CPleadingPS& other) = default;
    const char* GetFixedKeyName() const override { return nCondensed ? kCondensedFixedKey : kFixedKey; }
};

class CDocumentPS : public CTxPS {
public:
    static constexpr const char* kFixedKey = "DocumentPrintSetup";
    static constexpr const char* kCondensedFixedKey = "CondensedDocumentPrintSetup";
    CDocumentPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {},
                bool condensed = false);
    CDocumentPS(const CDocumentPS& other) = default;
    const char* GetFixedKeyName() const override { return nCondensed ? kCondensedFixedKey : kFixedKey; }
};

class CResearchPS : public CTxPS {
public:
    static constexpr const char* kFixedKey = "ResearchPrintSetup";
    static constexpr const char* kCondensedFixedKey = "CondensedResearchPrintSetup";
    CResearchPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {},
                bool condensed = false);
    CResearchPS(const CResearchPS& other) = default;
    const char* GetFixedKeyName() const override { return nCondensed ? kCondensedFixedKey : kFixedKey; }
};

// ---- word index setups ------------------------------------------------------

class CWordIndexPS : public CBasePS {
public:
    static constexpr const char* kFixedKey = "WordIndexPrintSetup";

    CWordIndexPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {});
    CWordIndexPS(const CWordIndexPS& other) = default;
    ~CWordIndexPS() override;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    bool ReadFromTranscript(CTXAuxReader& reader) override;
    bool WriteToTranscript(CTXAuxWriter& writer) const override;
    const char* GetFixedKeyName() const override { return kFixedKey; }

    void Assign(const CWordIndexPS& other);
    bool IsEqual(const CWordIndexPS& other) const;
    // The fields the word index setup adds.
    static std::span<const PrintSetupField<CWordIndexPS>> Fields();

    int32_t nColumns = 5;
    int32_t nPageNumbering = -1;
    bool bIncludeHits = false;
    bool bWordsSeparate = false;
    // Carried only in a transcript's copy of the setup.
    bool bTranscriptFlag = false;
};

class CDictionaryPS : public CWordIndexPS {
public:
    static constexpr const char* kFixedKey = "DictionaryPrintSetup";

    CDictionaryPS(const CHdrFtr& hdrFtr, const std::string& name = {}, const std::string& subName = {});
    CDictionaryPS(const CDictionaryPS& other) = default;
    ~CDictionaryPS() override;

    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    const char* GetFixedKeyName() const override { return kFixedKey; }
    // The word index fields as the dictionary stores them (its own names for
    // the columns and the page numbering; the rest not stored). Copying and
    // comparing are the word index setup's.
    static std::span<const PrintSetupField<CWordIndexPS>> Fields();
};
