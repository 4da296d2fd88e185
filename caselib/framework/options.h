// The case library's plain option classes: one settings object per subject,
// each a key below the program's settings root (CDrxSettings, util/
// settings.h) whose values the class lists once (optionfields.h). The
// options controller (optionscontroller.h) makes, loads and saves them and
// turns each notifying save into an options-changed event.
//
// Each class: constructor (the controller's callback or none), Load (reads
// every value with the current one as default, then brings ranged values
// into range), SaveAndNotify (writes every value in one batch; when it was
// stored and notify is set, tells the callback its kind and detail; false,
// and no notification, when it was not stored) and GetKeyName. Save is the
// notifying save with notification where the class saves through it, else
// the base's (it records the location only).
//
// Threads: the user-interface thread.
#pragma once

#include "base/objectregistry.h"
#include "caselib/dossel_export.h"
#include "caselib/framework/optionfields.h"

#include <cstdint>
#include <memory>
#include <string>

// ---- confirmations ----------------------------------------------------------

// Which confirmation questions the user wants (1: ask) and the answers
// remembered for them (1: yes).
class CConfirmationOptions : public COptionSettings {
public:
    explicit CConfirmationOptions(IOptionsControllerCallback* callback = nullptr);
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\Confirmation"; }
    [[nodiscard]] bool SaveAndNotify(bool notify);

    int32_t DeleteContentType = 1, DeleteContentTypeYes = 1;
    int32_t DeleteAnno = 1, DeleteAnnoYes = 1;
    int32_t Disconnect = 1, DisconnectYes = 1;
    int32_t PromptOffline = 0, PromptOfflineYes = 0;
    int32_t PromptNetwork = 1, PromptNetworkYes = 1;
    int32_t DeleteTxSummaryItem = 1, DeleteTxSummaryItemYes = 1;

private:
    OptionFields Fields();
};

// ---- general ----------------------------------------------------------------

class CGeneralOptionsCore : public COptionSettings {
public:
    // The change mask of a notifying save.
    enum EChangeMask : int32_t { kDisplaySwitchChanged = 1, kColourChanged = 2 };
    static constexpr int32_t kMinHitsPerPage = 1;
    static constexpr int32_t kMaxHitsPerPage = 25;

    explicit CGeneralOptionsCore(IOptionsControllerCallback* callback = nullptr);
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\General"; }
    // 2 when a colour differs from its last loaded or saved state, plus 1
    // when one of the four display switches does.
    virtual int32_t GetChangeMask() const;
    [[nodiscard]] bool SaveAndNotify(bool notify);
    // Bit 0 of IssueNumbering.
    bool IsIssueNumberingOn() const { return (IssueNumbering & 1) != 0; }

    bool ShowTranscriptDate = true, ShowDocumentDate = true, ShowPleadingDate = true, ShowResearchDate = true;
    uint32_t AnnotationColor = 0xFFFF;  // yellow
    uint32_t QuickMarksColor = 0xFFFF;
    bool ShowAutoTags = true, ShowAnnotations = true, ShowQuickMarks = true, ShowMyAnnotOnly = false;
    int32_t ReportsHitsPerPage = 10;
    int32_t IssueNumbering = 0;

private:
    struct SLastState {
        uint32_t annotationColor, quickMarksColor;
        bool showAutoTags, showAnnotations, showQuickMarks, showMyAnnotOnly;
    };
    void RememberState();
    OptionFields Fields();

    SLastState m_last{};
};

// The form the options controller makes: with a link to the application's
// object registry.
class CGeneralOptions : public CGeneralOptionsCore, public ObjReg::CObjectRegistryHint {
public:
    CGeneralOptions(const std::shared_ptr<ObjReg::CObjectRegistry>& registry,
                    IOptionsControllerCallback* callback = nullptr)
        : CGeneralOptionsCore(callback), ObjReg::CObjectRegistryHint(registry)
    {
    }
};

// ---- search -----------------------------------------------------------------

// Exported: a host reads and sets the word-index manager's copy.
class DOSSEL_EXPORT CSearchOptionsCore : public COptionSettings {
public:
    explicit CSearchOptionsCore(IOptionsControllerCallback* callback = nullptr);
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\SearchOpts"; }
    [[nodiscard]] bool SaveAndNotify(bool notify);

    bool UpdateIndexAfterImportingFiles = true;
    bool UpdateIndexAfterUpdatingFiles = true;
    bool UpdateIndexAfterRealtimeDisconnect = true;
    bool UpdateIndexBeforeFullTextSearch = false;
    bool UpdateIndexBeforeClosingCase = false;
    bool AutoConflateReportHits = true;
    bool AutoConflateSearchHits = false;
    bool UpdateIndexDuringRealtime = true;

private:
    OptionFields Fields();
};

class CSearchOptions : public CSearchOptionsCore {
public:
    using CSearchOptionsCore::CSearchOptionsCore;
};

// ---- video ------------------------------------------------------------------

// The default of VideoURL: the video streaming server's host, a setting of
// the deployment without a built-in value (QUOVELLA_VIDEO_SERVER, read when
// the options are made; unset: empty).
inline constexpr const char* kVideoServerSetting = "QUOVELLA_VIDEO_SERVER";
std::string GetDefaultVideoServer();

class CVideoDataOptions : public COptionSettings {
public:
    explicit CVideoDataOptions(IOptionsControllerCallback* callback = nullptr);
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\Video"; }
    // Writes Drives, NumLines, Volume, Mute, NoHttpsWarning.
    [[nodiscard]] bool SaveAndNotify(bool notify);

    std::string Drives = "CDEFGHIJKLMNOPQRSTUVWXYZ";
    int32_t NumLines = 0;
    int32_t Volume = 75;
    bool Mute = false;
    bool NoHttpsWarning = true;
    // Read only.
    bool EnableContextMenu = false;
    std::string VideoURL;

private:
    OptionFields StoredFields();
};

// ---- transcripts ------------------------------------------------------------

// The transcript library's transcript options (key "TranscriptOpt") as the
// case library keeps them, with its own AnnText value on top.
class CTXOptionsEx : public COptionSettings {
public:
    explicit CTXOptionsEx(int32_t kind, IOptionsControllerCallback* callback) : COptionSettings(kind, callback) {}
    // Writes UseThemeIfPresent, DrawRules, Bolding, CopyNums, CopyCite,
    // ShowTimestamps, then the class's own values.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // Reads DrawRules, Bolding, CopyNums, CopyCite, ShowTimestamps,
    // UseThemeIfPresent, then the class's own values.
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "TranscriptOpt"; }

    bool UseThemeIfPresent = true;
    int32_t DrawRules = 0;
    int32_t Bolding = 0;
    int32_t CopyNums = 1;
    int32_t CopyCite = 0;
    int32_t ShowTimestamps = 1;

protected:
    OptionFields BaseFields();
    virtual OptionFields OwnFields() { return {}; }
};

class CBinderTXOpt : public CTXOptionsEx {
public:
    explicit CBinderTXOpt(IOptionsControllerCallback* callback = nullptr)
        : CTXOptionsEx(EOptionKind::kTranscript, callback)
    {
    }
    // Equal values: nothing; else copies other's values (keeping its own
    // callback) and saves with notification.
    bool SetIfChanged(CBinderTXOpt& other);
    [[nodiscard]] bool SaveAndNotify(bool notify);

    bool AnnText = true;

protected:
    OptionFields OwnFields() override;

private:
    OptionFields AllFields();
};

class CTxDisplayOptions : public COptionSettings {
public:
    static constexpr int32_t kDefaultBoldMode = 3;
    static constexpr int32_t kMaxBoldMode = 4;

    CTxDisplayOptions(int32_t kind, IOptionsControllerCallback* callback) : COptionSettings(kind, callback) {}
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\TranscriptDisplay"; }

    int32_t BoldMode = kDefaultBoldMode;
    bool ShowTimeStamps = false;
    uint32_t RealtimeTextColor = 0x800000;  // dark blue
    uint32_t TranscriptTextColor = 0;       // black

protected:
    OptionFields Fields();
};

class CTranscriptDisplayOptions : public CTxDisplayOptions {
public:
    explicit CTranscriptDisplayOptions(IOptionsControllerCallback* callback = nullptr)
        : CTxDisplayOptions(EOptionKind::kTranscriptDisplay, callback)
    {
    }
    [[nodiscard]] bool SaveAndNotify(bool notify);
    bool SetIfChanged(CTranscriptDisplayOptions& other);
};

// ---- word index, spelling, characters ---------------------------------------

class CWordIndexDisplayOptions : public COptionSettings {
public:
    static constexpr int32_t kMinLines = 1;
    static constexpr int32_t kMaxLines = 10;

    explicit CWordIndexDisplayOptions(IOptionsControllerCallback* callback = nullptr);
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\WordIndex"; }
    [[nodiscard]] bool SaveAndNotify(bool notify);

    bool ShowPreview = true;
    bool PreviewByQA = true;
    int32_t NumLines = 2;
    bool TranscriptWIDisplay = true, RealtimeWIDisplay = true, DocumentWIDisplay = true;
    bool PleadingWIDisplay = true, ResearchWIDisplay = true;

private:
    OptionFields Fields();
};

class CSpellingOptions : public COptionSettings {
public:
    explicit CSpellingOptions(IOptionsControllerCallback* callback = nullptr);
    std::string GetKeyName() const override { return "\\Settings\\Spelling"; }
    // The class's own load (Load is the base's).
    bool LoadSpelling();
    [[nodiscard]] bool SaveAndNotify(bool notify);

    int32_t IgnoreUpper = 0, IgnoreNumber = 0, IgnoreMixed = 0, IgnoreInternet = 0, ReportDoubled = 0;

private:
    OptionFields Fields();
};

class CCharacterOptions : public COptionSettings {
public:
    explicit CCharacterOptions(IOptionsControllerCallback* callback = nullptr);
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\Character"; }
    [[nodiscard]] bool SaveAndNotify(bool notify);

    bool UpdateSmartTagsAfterImportingFiles = true;
    bool UpdateSmartTagsAfterUpdatingFiles = true;
    bool UpdateSmartTagsAfterRealtimeDisconnect = true;
    bool UpdateSmartTagsBeforeFullTextSearch = false;
    bool UpdateSmartTagsBeforeClosingCase = false;
    int32_t VeltorConfidenceLevel = 0;  // 0, 1 or 2
    bool CreateNewCharactersFromFullText = false;
    bool CreateNewCharactersFromTranscripts = true;
    bool CreateNewCharactersFromDocuments = true;
    bool CreateNewCharactersFromPleadings = true;
    bool CreateNewCharactersFromOutlines = true;

private:
    OptionFields Fields();
};

class CCharacterViewOptions : public COptionSettings {
public:
    explicit CCharacterViewOptions(IOptionsControllerCallback* callback = nullptr);
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\CharacterDisplay"; }
    [[nodiscard]] bool SaveAndNotify(bool notify);

    bool DisplaySmartTagsForTranscript = true;
    bool DisplaySmartTagsForNativeDocuments = true;
    bool DisplaySmartTagsForOCRDocuments = true;
    bool DisplaySmartTagsForNativePleadings = true;
    bool DisplaySmartTagsForOCRPleadings = true;

private:
    OptionFields Fields();
};

// ---- quick search -----------------------------------------------------------

// Not held by the options controller: the word-index manager makes and loads
// it where it needs it. The yes/no values are stored as numbers.
class CBinderQuickSearchOpt : public COptionSettings {
public:
    CBinderQuickSearchOpt() : COptionSettings(0, nullptr) {}
    // Writes QAPairs, Lines, UseQA, UseLineLimit, EntireHighlight,
    // ExhibitPixels, ExhibitPixelsX, ExhibitPixelsY, ExhibitIncludeAnnots.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "QuickSearch Options"; }

    int32_t QAPairs = 3;
    int32_t Lines = 25;
    bool UseLineLimit = true, UseQA = true, EntireHighlight = true;
    bool ExhibitPixels = false;
    int32_t ExhibitPixelsX = 10;
    int32_t ExhibitPixelsY = 40;
    bool ExhibitIncludeAnnots = true;
};
