// The report data handlers: each loads one record of the case on request,
// keeps it as the current one and hands its fields out one by one, already
// in the texts and numbers the report XML needs. The image data handler is
// a plain record that the context handler fills with one image slice.
//
// Handlers are members of the context handler and of the report writer,
// made with the case database (not owned) and destroyed with their owner;
// each frees the query sets and objects it holds. With nothing loaded every
// getter answers an empty text, 0, -1 or false as its comment says; none
// throws. Load failures answer false and are logged.
// Threads: the case database's.
#pragma once

#include "binderdb/annotationsets.h"
#include "binderdb/binderdb.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/charactersets.h"
#include "binderdb/keyfactsets.h"
#include "binderdb/sourcesets.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTXFile;
class CTXSessionMgr;

// One annotation with one row per issue (the first issue row current
// after a load).
class CAnnotationDataHandler : public CBinderDBShell {
public:
    explicit CAnnotationDataHandler(CBinderDB* db);
    ~CAnnotationDataHandler() override;

    // Replaces the loaded annotation; true when it has a row (the id is
    // kept in any case).
    bool LoadAnnotation(uint32_t annotationId);
    uint32_t GetAnnotationId() const { return m_nAnnotationId; }
    bool IsLoaded() const;

    bool HasComment() const;
    std::string GetComment() const;
    bool HasAttachment() const;
    std::string GetAttachment() const;
    std::string GetUserName() const;
    // The current issue row: its id (0 without one), its colour as
    // "#RRGGBB" and as a COLORREF number, its numbering and name.
    uint32_t GetIssueId() const;
    std::string GetIssueColorText();
    uint32_t GetIssueColor() const;
    std::string GetIssueNumber() const;
    std::string GetIssueName() const;
    bool HasPrimaryIssue() const;
    // Whether the current issue row is the annotation's primary issue.
    bool IsPrimaryIssue() const;
    uint32_t GetPrimaryIssueId() const;
    // The next issue row; false when there is none of this annotation.
    bool NextIssue();
    bool IsQuickMark() const;
    // Whether the annotation marks an image region (a slice is cut for it).
    bool IsImageRegion() const;
    bool HasDate() const;
    // The date's parts: 0 without a date, -1 when it cannot be read.
    int32_t GetYear() const;
    int32_t GetMonth() const;
    int32_t GetDay() const;
    int32_t GetTop() const;
    int32_t GetBottom() const;
    int32_t GetRight() const;
    int32_t GetLeft() const;

private:
    bool DateParts(int32_t& year, int32_t& month, int32_t& day) const;

    uint32_t m_nAnnotationId = 0;
    std::unique_ptr<CAnnotationResultItemQuerySet> m_pQuerySet;
    bool m_bOnRow = false;
    std::string m_strColor;
};

// One image slice: what the report page shows of a page image.
class CImageDataHandler : public CBinderDBShell {
public:
    explicit CImageDataHandler(CBinderDB* db);
    ~CImageDataHandler() override;

    const std::string& GetGUID() const { return m_strGUID; }
    const std::string& GetFileName() const { return m_strFileName; }
    const std::string& GetFileType() const { return m_strFileType; }
    // The scale as "%f".
    std::string GetScaleText() const;
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    const std::string& GetColor() const { return m_strColor; }
    // "Annotation" or "SearchHit".
    const std::string& GetKind() const { return m_strKind; }
    float GetScale() const { return m_fScale; }
    const std::string& GetAbsolutePath() const { return m_strAbsolutePath; }
    const std::string& GetAbsoluteFolder() const { return m_strAbsoluteFolder; }
    const std::string& GetRelativeFolder() const { return m_strRelativeFolder; }

    void SetGUID(const std::string& value) { m_strGUID = value; }
    void SetFileName(const std::string& value) { m_strFileName = value; }
    void SetFileType(const std::string& value) { m_strFileType = value; }
    void SetWidth(int32_t value) { m_nWidth = value; }
    void SetHeight(int32_t value) { m_nHeight = value; }
    void SetColor(const std::string& value) { m_strColor = value; }
    void SetKind(const std::string& value) { m_strKind = value; }
    void SetScale(float value) { m_fScale = value; }
    void SetAbsolutePath(const std::string& value) { m_strAbsolutePath = value; }
    void SetAbsoluteFolder(const std::string& value) { m_strAbsoluteFolder = value; }
    void SetRelativeFolder(const std::string& value) { m_strRelativeFolder = value; }
    // The slice files written for the report, in order.
    void AddWrittenFile(const std::string& path) { m_writtenFiles.push_back(path); }
    const std::vector<std::string>& GetWrittenFiles() const { return m_writtenFiles; }

private:
    std::string m_strAbsolutePath;
    std::string m_strAbsoluteFolder;
    std::string m_strRelativeFolder;
    float m_fScale = 1.0f;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::string m_strGUID;
    std::string m_strFileName;
    std::string m_strFileType;
    std::string m_strColor;
    std::string m_strKind;
    std::vector<std::string> m_writtenFiles;
};

// One transcript: its database row and its open file.
class CTranscriptDataHandler : public CBinderDBShell {
public:
    explicit CTranscriptDataHandler(CBinderDB* db);
    ~CTranscriptDataHandler() override;

    // The owner's session manager (not owned); false for none.
    bool UseSessionManager(CTXSessionMgr* sessions);
    // Loads the transcript's row and opens its file; true when the file is
    // open (the row's values are kept also when it is not).
    bool SetTranscript(uint32_t transcriptId);
    // Hands the open file back to its session manager.
    void CloseTranscript();
    // The video source that holds the range (media label and file name) and
    // the media offsets of its start and end lines; false when the
    // transcript has no video or no source holds the whole range (then the
    // first source's label and name are given all the same).
    bool GetVideoForRange(uint32_t start, uint32_t end, std::string& mediaLabel, std::string& fileName,
                          int32_t& startOffset, int32_t& endOffset, bool includeEndLine);

    const std::string& GetGUID() const { return m_strGUID; }
    const std::string& GetTitle() const { return m_strTitle; }
    std::string GetComment() const { return m_strComment; }
    int32_t GetType() const { return m_nType; }
    bool IsDraft() const { return m_bDraft; }
    bool IsSigned() const { return m_bSigned; }
    bool HasVideo() const { return m_bHasVideo; }
    // The date's parts; -1 when the date is empty or invalid.
    int32_t GetDay() const { return m_nDay; }
    int32_t GetMonth() const { return m_nMonth; }
    int32_t GetYear() const { return m_nYear; }
    CTXFile* GetTranscriptFile() const { return m_pFile; }
    // "Last, First " as "First Last"; a name without a comma as stored.
    std::string GetDeponent() const;
    static std::string DeponentFirstNameFirst(const std::string& stored);

private:
    CTXSessionMgr* Sessions();

    CTXFile* m_pFile = nullptr;
    CTXSessionMgr* m_pSessions = nullptr;
    std::string m_strGUID;
    std::string m_strTitle;
    std::string m_strComment;
    int32_t m_nType = 0;
    bool m_bDraft = false;
    bool m_bSigned = false;
    bool m_bHasVideo = false;
    int32_t m_nDay = -1;
    int32_t m_nMonth = -1;
    int32_t m_nYear = -1;
    std::string m_strDeponent;
    // The manager made when the owner gave none.
    std::unique_ptr<CTXSessionMgr> m_pOwnSessions;
};

// One key fact with its issues, characters and sources.
class CKeyFactsDataHandler : public CBinderDBShell {
public:
    explicit CKeyFactsDataHandler(CBinderDB* db);
    ~CKeyFactsDataHandler() override;

    bool SetKeyFacts(int32_t keyFactId);
    int32_t GetKeyFactId() const { return m_nKeyFactId; }

    std::string GetTitle();
    std::string GetDescription();
    std::string GetAuthor();
    std::string GetDate();
    // Start and end as XML attribute text (Year="..." ...).
    std::string GetStartDateAttributes();
    std::string GetEndDateAttributes();
    void GetStartDateTime(std::string& date, std::string& time);
    void GetEndDateTime(std::string& date, std::string& time);
    bool IsUndisputed();
    // The title and the description from character position on.
    std::string GetTitleFrom(size_t position);
    std::string GetDescriptionFrom(size_t position);

    // The key fact's issues.
    bool FirstIssue();
    bool NextIssue();
    bool HasIssue() const { return m_bOnIssue; }
    int32_t GetIssueId();
    int32_t GetIssueColor();
    std::string GetIssueName();
    std::string GetIssueNumber();

    // The key fact's characters (each step loads its display information).
    bool FirstCharacter();
    bool NextCharacter();
    bool HasCharacter() const { return m_bOnCharacter; }
    int32_t GetCharacterId() const;
    int32_t GetCharacterNumber() const;
    std::string GetCharacterName() const;

    const CReportSourceInfoList& GetSources() const { return m_sources; }

    // The first word of text (up to a blank or a punctuation character);
    // the text unchanged when it is empty, starts with a blank or the first
    // character already stops it.
    static std::string FindEndOfWord(const std::string& text);
    // Cuts a hit with the texts around it down to 50 characters.
    static void TrimContext(std::string& hit, std::string& before, std::string& after);

private:
    void LoadCharacter();

    int32_t m_nKeyFactId = -1;
    std::unique_ptr<CKeyFactReportDisplayQuerySet> m_pKeyFact;
    std::unique_ptr<CKeyFactIsuueQuerySet> m_pIssues;
    std::unique_ptr<CCharacterDisplayQuerySet> m_pCharacters;
    std::unique_ptr<CReportAnnoSourceQuerySet> m_pSources;
    CReportSourceInfoList m_sources;
    CCharacterDisplayInfo m_character;
    bool m_bOnKeyFact = false;
    bool m_bOnIssue = false;
    bool m_bOnCharacter = false;
};

// A pleading or a research item loaded by id: its GUID, title and file
// (the documents' handler is binderdb's CDocumentDataHandler).
class CContentItemDataHandler : public CBinderDBShell {
public:
    CContentItemDataHandler(CBinderDB* db, int32_t dataType) : CBinderDBShell(db), m_nDataType(dataType) {}
    virtual bool Load(uint32_t id) = 0;
    uint32_t GetId() const { return m_nId; }
    const std::string& GetGUID() const { return m_strGUID; }
    const std::string& GetTitle() const { return m_strTitle; }
    // The file's full path in the case folder (empty when not loaded).
    std::string GetFilePath();
    bool IsImage() const { return m_bIsImage; }

protected:
    int32_t m_nDataType;
    uint32_t m_nId = 0;
    std::string m_strGUID;
    std::string m_strTitle;
    bool m_bIsImage = false;
};

// A pleading's display fields. Load starts from empty fields; SetPleading
// keeps the previous pleading's fields when the id has no row.
class CPleadingDataHandler : public CContentItemDataHandler {
public:
    explicit CPleadingDataHandler(CBinderDB* db);
    bool Load(uint32_t id) override;
    virtual bool SetPleading(uint32_t pleadingId);
    virtual std::string GetGUID() const { return m_strGUID; }
    virtual std::string GetType() const { return m_strType; }
    virtual std::string GetAuthor() const { return m_strAuthor; }
    // "month / day / year"; empty without a date, -1 parts for a stored
    // value that is no date.
    virtual std::string GetDate() const { return m_strDate; }
    virtual std::string GetTitle() const { return m_strTitle; }
    // Pleadings have no category: the type stands in.
    virtual std::string GetCategory() const { return m_strType; }
    virtual std::string GetRecipient() const { return m_strRecipient; }
    virtual bool IsImage() const { return m_bIsImage; }

private:
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strDate;
    std::string m_strRecipient;
};

// A research item's display fields with its citation flag. Load starts
// from empty fields; SetResearch keeps the previous item's fields when the
// id has no row.
class CResearchDataHandler : public CContentItemDataHandler {
public:
    explicit CResearchDataHandler(CBinderDB* db);
    bool Load(uint32_t id) override;
    bool SetResearch(uint32_t researchId);
    const std::string& GetType() const { return m_strType; }
    const std::string& GetAuthor() const { return m_strAuthor; }
    // Dates as the pleading's.
    const std::string& GetDate() const { return m_strDate; }
    // "Rpt" and the flag's file name ("" without a flag).
    const std::string& GetFlagImageName() const { return m_strFlagImageName; }
    const std::string& GetFlagHelpText() const { return m_strFlagHelpText; }
    const std::string& GetFlagDate() const { return m_strFlagDate; }
    const std::string& GetFlagName() const { return m_strFlagName; }
    // Only items of the online research service print their flag.
    bool IsFromResearchService() const { return m_bFromResearchService; }
    const std::string& GetComments() const { return m_strComments; }
    const std::string& GetCategory() const { return m_strCategory; }

private:
    std::string m_strType;
    std::string m_strAuthor;
    std::string m_strDate;
    std::string m_strFlagImageName;
    std::string m_strFlagHelpText;
    std::string m_strFlagDate;
    std::string m_strFlagName;
    std::string m_strComments;
    std::string m_strCategory;
    bool m_bFromResearchService = false;
};
