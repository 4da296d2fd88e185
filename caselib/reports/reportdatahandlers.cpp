/*
 * Loads one record at a time from the case database and hands its fields to report code as plain
 * texts and numbers. Each load takes the database from GetBinderDB, opens query sets and then
 * either copies the row into members (transcripts, pleadings, research) or keeps the sets open and
 * reads the current row on demand (annotations, key facts). Where rows are read on demand, a flag
 * says whether one is current, and the getters test it before touching the set. So a load has to
 * come first, and stepping to another row changes what later getters return. An open transcript
 * file also has to go back to the session manager it came from.
 */
#include "caselib/reports/reportdatahandlers.h"

#include "base/sdlogger.h"
#include "binderdb/contentfiles.h"
#include "binderdb/researchsets.h"
#include "binderdb/transcriptsets.h"
#include "caselib/realtime/mediasync.h"
#include "transcript/sessionmgr.h"
#include "transcript/txreader.h"

#include <cctype>
#include <strings.h>
#include <cstdio>
#include <cstdlib>

namespace {

// message, tab, source module, line and the operation's signature.
void LogErrorAt(const std::string& message, const char* source, int line, const char* function) {
    // The level is tested before SDLocatedText runs, so no text is put together when errors are
    // not being logged.
    if (SDLoggingAtLevel(3))
        SDLogPPError(SDLocatedText(message, source, line, function));
}
// This has to be a macro: __LINE__ and __PRETTY_FUNCTION__ must expand where the error is raised,
// whereas inside LogErrorAt they would name the helper itself.
#define RDH_LOG_ERROR(message, source) LogErrorAt((message), (source), __LINE__, __PRETTY_FUNCTION__)

// Strips only blanks and tabs, so line breaks at the end stay. Empty text, or text of blanks
// alone, gives empty text.
std::string TrimRightBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

std::string TrimBlanks(std::string text) {
    text = TrimRightBlanks(std::move(text));
    size_t start = 0;
    // The bound is tested before the character is read. Text of blanks alone is already empty
    // here, and substr(0) on it is valid.
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    return text.substr(start);
}

// The red part sits in the lowest byte, as in a COLORREF, so the bytes are printed from low to
// high: 0x003366CC becomes "#CC6633". The top byte is ignored.
std::string HandlerColourText(uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

// The file paths come from a second interface of the database object. The cast gives null when the
// object does not implement it and also when db is null, so callers test the result once for both
// cases.
CBinderContentFiles* HandlerContentFiles(CBinderDB* db) { return dynamic_cast<CBinderContentFiles*>(db); }

}  // namespace

// ---- annotations ------------------------------------------------------------------

CAnnotationDataHandler::CAnnotationDataHandler(CBinderDB* db) : CBinderDBShell(db) {}
CAnnotationDataHandler::~CAnnotationDataHandler() = default;

// The old set and the row flag are dropped before anything can fail, so a failed load never leaves
// the previous annotation readable. The id is stored even then.
bool CAnnotationDataHandler::LoadAnnotation(uint32_t annotationId) {
    m_pQuerySet.reset();
    m_bOnRow = false;
    m_nAnnotationId = annotationId;
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return false;
    m_pQuerySet = std::make_unique<CAnnotationResultItemQuerySet>(db, annotationId);
    // The order matters: the set is moved only once it is open, and the end test follows the move.
    // An annotation without rows therefore counts as not loaded.
    m_bOnRow = m_pQuerySet->Open() && m_pQuerySet->MoveFirst() && !m_pQuerySet->IsEOF();
    return m_bOnRow;
}

// Guards the getters below. It turns false again when NextIssue runs past the last row, and from
// then on the comment, attachment and user name read as empty too. Read those before walking the
// issues, or load the annotation again.
bool CAnnotationDataHandler::IsLoaded() const { return m_pQuerySet && m_bOnRow; }

bool CAnnotationDataHandler::HasComment() const { return IsLoaded() && !m_pQuerySet->Record().Comments.empty(); }
std::string CAnnotationDataHandler::GetComment() const { return IsLoaded() ? m_pQuerySet->Record().Comments : ""; }
bool CAnnotationDataHandler::HasAttachment() const {
    return IsLoaded() && !m_pQuerySet->Record().Attachment.empty();
}
std::string CAnnotationDataHandler::GetAttachment() const {
    return IsLoaded() ? m_pQuerySet->Record().Attachment : "";
}
std::string CAnnotationDataHandler::GetUserName() const { return IsLoaded() ? m_pQuerySet->m_strUserName : ""; }
uint32_t CAnnotationDataHandler::GetIssueId() const { return IsLoaded() ? m_pQuerySet->m_nIssueId : 0; }
uint32_t CAnnotationDataHandler::GetIssueColor() const { return IsLoaded() ? m_pQuerySet->m_nIssueColor : 0; }
// Returns black, "#000000", for a loaded row whose colour is 0, but empty text when nothing is
// loaded, so the two cases can be told apart here and not through GetIssueColor.
std::string CAnnotationDataHandler::GetIssueColorText() {
    if (!IsLoaded())
        return {};
    m_strColor = HandlerColourText(m_pQuerySet->m_nIssueColor);
    return m_strColor;
}
std::string CAnnotationDataHandler::GetIssueNumber() const {
    return IsLoaded() ? m_pQuerySet->m_strIssueNumbering : "";
}
std::string CAnnotationDataHandler::GetIssueName() const { return IsLoaded() ? m_pQuerySet->m_strIssueName : ""; }
bool CAnnotationDataHandler::HasPrimaryIssue() const { return IsLoaded() && m_pQuerySet->HasPrimaryIssue(); }
uint32_t CAnnotationDataHandler::GetPrimaryIssueId() const {
    return HasPrimaryIssue() ? m_pQuerySet->m_nPrimaryIssue : 0;
}
// HasIssue is asked as well as the ids, so a row that carries no issue cannot match through its id
// number alone.
bool CAnnotationDataHandler::IsPrimaryIssue() const {
    return HasPrimaryIssue() && m_pQuerySet->HasIssue() && m_pQuerySet->m_nIssueId == m_pQuerySet->m_nPrimaryIssue;
}

// Suits a loop that handles the current row first and then calls this until it answers false,
// because LoadAnnotation already stands on the first issue row.
bool CAnnotationDataHandler::NextIssue() {
    if (!IsLoaded())
        return false;
    if (!m_pQuerySet->MoveNext() || m_pQuerySet->IsEOF()) {
        m_bOnRow = false;
        return false;
    }
    // The row's own id is compared with the requested one, so a row of a different annotation also
    // ends the walk.
    return m_pQuerySet->GetCurrentRowId() == m_nAnnotationId;
}

bool CAnnotationDataHandler::IsQuickMark() const { return IsLoaded() && m_pQuerySet->Record().IsQuickMark; }
bool CAnnotationDataHandler::IsImageRegion() const { return IsLoaded() && m_pQuerySet->m_bIsImage; }

// Only the null status counts as having no date. A stored but unreadable date answers true here,
// while its parts come back as -1.
bool CAnnotationDataHandler::HasDate() const {
    return IsLoaded() && m_pQuerySet->Record().DateTime.GetStatus() != COleDateTime::null;
}

// The three outcomes are 0/0/0 without a date, -1/-1/-1 for a date that is not valid, and the real
// parts with true. The outputs are set on every path, which is why the getters below may pass
// uninitialised variables and ignore the result.
bool CAnnotationDataHandler::DateParts(int32_t& year, int32_t& month, int32_t& day) const {
    year = month = day = 0;
    if (!HasDate())
        return false;
    const COleDateTime& date = m_pQuerySet->Record().DateTime;
    if (date.GetStatus() != COleDateTime::valid) {
        year = month = day = -1;
        return false;
    }
    year = date.GetYear();
    month = date.GetMonth();
    day = date.GetDay();
    return true;
}

int32_t CAnnotationDataHandler::GetYear() const {
    int32_t y, m, d;
    DateParts(y, m, d);
    return y;
}
int32_t CAnnotationDataHandler::GetMonth() const {
    int32_t y, m, d;
    DateParts(y, m, d);
    return m;
}
int32_t CAnnotationDataHandler::GetDay() const {
    int32_t y, m, d;
    DateParts(y, m, d);
    return d;
}
// The four edges are raw locations 1 to 4 in the order top, bottom, right, left. Right comes
// before left, so keep the numbers when moving these getters around.
int32_t CAnnotationDataHandler::GetTop() const {
    return IsLoaded() ? int32_t(m_pQuerySet->Record().GetRawLocation(1)) : 0;
}
int32_t CAnnotationDataHandler::GetBottom() const {
    return IsLoaded() ? int32_t(m_pQuerySet->Record().GetRawLocation(2)) : 0;
}
int32_t CAnnotationDataHandler::GetRight() const {
    return IsLoaded() ? int32_t(m_pQuerySet->Record().GetRawLocation(3)) : 0;
}
int32_t CAnnotationDataHandler::GetLeft() const {
    return IsLoaded() ? int32_t(m_pQuerySet->Record().GetRawLocation(4)) : 0;
}

// ---- image slices -----------------------------------------------------------------

CImageDataHandler::CImageDataHandler(CBinderDB* db) : CBinderDBShell(db) {}
CImageDataHandler::~CImageDataHandler() = default;

// "%f" prints six decimals, so a scale of 1 gives "1.000000". The decimal sign follows the C
// locale. The largest float needs 39 digits before the point, which still fits the 64 characters.
std::string CImageDataHandler::GetScaleText() const {
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(m_fScale));
    return text;
}

// ---- transcripts ------------------------------------------------------------------

CTranscriptDataHandler::CTranscriptDataHandler(CBinderDB* db) : CBinderDBShell(db) {}

// The file goes back first, while its manager still exists, and only then is an own manager freed.
// The destructor has to stay in this source file because the header only forward-declares
// CTXSessionMgr, and unique_ptr needs the complete type to delete it.
CTranscriptDataHandler::~CTranscriptDataHandler() {
    CloseTranscript();
    m_pOwnSessions.reset();
}

bool CTranscriptDataHandler::UseSessionManager(CTXSessionMgr* sessions) {
    if (!sessions)
        return false;
    // An open file belongs to the manager that opened it, so it is closed before m_pSessions
    // changes. The new manager is only borrowed and must live at least as long as a file opened
    // through it.
    CloseTranscript();
    m_pSessions = sessions;
    return true;
}

// Makes a private manager on first use when none was supplied. m_pSessions then points at it, so
// the other methods need not know who owns the manager.
CTXSessionMgr* CTranscriptDataHandler::Sessions() {
    if (!m_pSessions) {
        m_pOwnSessions = std::make_unique<CTXSessionMgr>();
        m_pSessions = m_pOwnSessions.get();
    }
    return m_pSessions;
}

// May be called repeatedly: without an open file it does nothing. The pointer is cleared even when
// closing fails, so the same file is never handed back twice.
void CTranscriptDataHandler::CloseTranscript() {
    if (m_pFile && m_pSessions) {
        if (!m_pSessions->CloseSession(m_pFile))
            SDLOG_ERROR("The report's transcript could not be closed");
    }
    m_pFile = nullptr;
}

bool CTranscriptDataHandler::SetTranscript(uint32_t transcriptId) {
    CTXSessionMgr* sessions = Sessions();
    // The earlier transcript is closed before the lookup. When the lookup fails, no file is open,
    // but the title, GUID and other row fields keep their earlier values, so callers should go by
    // the result.
    CloseTranscript();
    CBinderDB* db = GetBinderDB(0);
    if (!db) {
        RDH_LOG_ERROR("CTranscriptDataHandler::SetTranscript - Unable to locate transcript database record",
                 "TranscriptDataHandler");
        return false;
    }
    CTranscriptLookupByIdQuerySet set(db, transcriptId);
    if (!set.Open() || !set.MoveFirst() || set.IsEOF()) {
        RDH_LOG_ERROR("CTranscriptDataHandler::SetTranscript - Unable to locate transcript database record",
                 "TranscriptDataHandler");
        return false;
    }
    const CTranscriptInfo& info = set.GetTranscriptInfo();
    CBinderContentFiles* files = HandlerContentFiles(db);
    const std::string path = files ? files->GetTranscriptPath(info.m_strGUID, info.m_bRealtime) : std::string();
    // Held until CloseTranscript gives it back.
    m_pFile = OpenTranscriptForReading(sessions, path).TakeFile();
    // Execution goes on after this error so that the row's fields are still filled. The return
    // value at the end reports the missing file.
    if (!m_pFile)
        RDH_LOG_ERROR("CTranscriptDataHandler::SetTranscript - Unable to load transcript file", "TranscriptDataHandler");

    m_nType = int32_t(info.m_nDocumentType);
    m_strTitle = info.m_strName;
    m_strGUID = info.m_strGUID;
    m_bDraft = info.m_bDraft;
    m_bSigned = info.m_bSigned;
    m_bHasVideo = info.m_bHasVideo;
    m_strComment = info.m_strComment;
    m_strDeponent = info.m_strDeponent;
    // Set to -1 first, so an absent or impossible date cannot keep parts of the previous
    // transcript's date.
    m_nDay = m_nMonth = m_nYear = -1;
    if (info.m_nDate != bndTranscript::kNoDate && info.m_nDate != 0) {
        // The date is packed with the year above bit 16, the month in the next byte and the day in
        // the lowest. 0x07E80315 splits into 0x07E8 = 2024, 3 and 0x15 = 21.
        const int32_t year = int32_t(info.m_nDate >> 16), month = int32_t((info.m_nDate >> 8) & 0xFF),
                      day = int32_t(info.m_nDate & 0xFF);
        const COleDateTime date(year, month, day, 0, 0, 0);
        // COleDateTime does the calendar check, leap years included. A month of 13 or a 30
        // February leaves all three parts at -1.
        if (date.GetStatus() == COleDateTime::valid) {
            m_nYear = year;
            m_nMonth = month;
            m_nDay = day;
        }
    }
    return m_pFile != nullptr;
}

// Splits at the first comma only, so "Smith, John, Jr." becomes "John, Jr. Smith". The part after
// the comma loses blanks on both sides, the part before it only those on its right.
std::string CTranscriptDataHandler::DeponentFirstNameFirst(const std::string& stored) {
    const size_t comma = stored.find(',');
    if (comma == std::string::npos)
        return stored;
    return TrimBlanks(stored.substr(comma + 1)) + " " + TrimRightBlanks(stored.substr(0, comma));
}

std::string CTranscriptDataHandler::GetDeponent() const { return DeponentFirstNameFirst(m_strDeponent); }

bool CTranscriptDataHandler::GetVideoForRange(uint32_t start, uint32_t end, std::string& mediaLabel,
                                              std::string& fileName, int32_t& startOffset, int32_t& endOffset,
                                              bool includeEndLine) {
    // The outputs are cleared before the first exit, so a false result without video leaves empty
    // texts and zero offsets, not the caller's old values.
    mediaLabel.clear();
    fileName.clear();
    startOffset = endOffset = 0;
    if (!m_bHasVideo)
        return false;
    CBinderContentFiles* files = HandlerContentFiles(GetBinderDB(0));
    const std::string path = files ? files->GetVideoPath(m_strGUID) : std::string();
    CMediaSyncTxFile sync;
    SMediaFileList sources;
    if (path.empty() || !sync.LoadFile(path, &sources))
        return false;
    bool found = false;
    for (const auto& s : sources) {
        // One source must hold the whole range, and the first that does wins. A range running from
        // one source into the next matches neither and takes the fallback below.
        if (s->startPoint <= start && s->endPoint >= end) {
            mediaLabel = s->mediaLabel;
            fileName = s->fileName;
            found = true;
            break;
        }
    }
    if (!found && !sources.empty()) {
        mediaLabel = sources.front()->mediaLabel;
        fileName = sources.front()->fileName;
    }
    if (sync.GetCount() > 0) {
        // FindLine takes the bits above 16 and the next byte separately: 0x00120500 gives 18 and
        // 5. The lowest byte plays no part here, though it does count in the source comparison
        // above.
        startOffset = sync.GetOffset(sync.FindLine(int32_t(start >> 16), int32_t((start >> 8) & 0xFF), false));
        const int32_t at = sync.FindLine(int32_t(end >> 16), int32_t((end >> 8) & 0xFF), false);
        // With includeEndLine the offset of the entry after the end line is taken, so the range
        // covers the end line itself and does not stop where that line begins.
        endOffset = sync.GetOffset(includeEndLine ? at + 1 : at);
    }
    return found;
}

// ---- key facts --------------------------------------------------------------------

CKeyFactsDataHandler::CKeyFactsDataHandler(CBinderDB* db) : CBinderDBShell(db) {}
CKeyFactsDataHandler::~CKeyFactsDataHandler() = default;

// All flags, sets and copies of the previous key fact go first. The stages then run in the order
// key fact, issues, characters, sources, and a failure returns at once. What was loaded before it
// stays readable, so false does not mean that every getter is empty.
bool CKeyFactsDataHandler::SetKeyFacts(int32_t keyFactId) {
    m_nKeyFactId = keyFactId;
    m_bOnKeyFact = m_bOnIssue = m_bOnCharacter = false;
    m_pKeyFact.reset();
    m_pIssues.reset();
    m_pCharacters.reset();
    m_pSources.reset();
    m_sources.clear();
    m_character = CCharacterDisplayInfo();
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return false;
    m_pKeyFact = std::make_unique<CKeyFactReportDisplayQuerySet>(db);
    m_pIssues = std::make_unique<CKeyFactIsuueQuerySet>(db);
    m_pCharacters = std::make_unique<CCharacterDisplayQuerySet>(db);
    m_pSources = std::make_unique<CReportAnnoSourceQuerySet>(db);
    const char* kSource = "KeyFactsDataHandler";

    if (!m_pKeyFact->OpenForKeyFact(uint32_t(keyFactId)) || !m_pKeyFact->MoveFirst() || m_pKeyFact->IsEOF()) {
        RDH_LOG_ERROR("Error in opening KeyFact QS in CKeyFactsDataHandler::WriteKeyFactXML", kSource);
        return false;
    }
    m_bOnKeyFact = true;
    if (!m_pIssues->OpenForKeyFact(uint32_t(keyFactId))) {
        RDH_LOG_ERROR("Error in opening KeyFact Issue QS in CKeyFactsDataHandler::WriteKeyFactXML", kSource);
        return false;
    }
    // Having no issues is not an error: the flag just stays false and loading continues.
    m_bOnIssue = m_pIssues->MoveFirst() && !m_pIssues->IsEOF();
    bndDefines::CBinderSorts byTitle;
    if (!m_pCharacters->Open(byTitle, CCharacterDisplayQuerySet::eKeyFactCharacters, uint32_t(keyFactId),
                             eCharacterActive)) {
        RDH_LOG_ERROR("Error in opening KeyFact Character QS in CKeyFactsDataHandler::WriteKeyFactXML", kSource);
        return false;
    }
    m_bOnCharacter = !m_pCharacters->IsEOF();
    LoadCharacter();
    if (!m_pSources->LoadKeyFactSources(uint32_t(keyFactId), CAnnoSourceQuerySet::eKeyFact, m_sources)) {
        RDH_LOG_ERROR("Error in opening KeyFact Anno QS in CKeyFactsDataHandler::WriteKeyFactXML", kSource);
        return false;
    }
    return true;
}

// The getters from here to IsUndisputed test m_bOnKeyFact before using m_pKeyFact, which is null
// before the first load and has no row after a failed one.
std::string CKeyFactsDataHandler::GetTitle() { return m_bOnKeyFact ? m_pKeyFact->GetTitle() : ""; }
std::string CKeyFactsDataHandler::GetDescription() { return m_bOnKeyFact ? m_pKeyFact->GetDescription() : ""; }
std::string CKeyFactsDataHandler::GetAuthor() { return m_bOnKeyFact ? m_pKeyFact->GetUserName() : ""; }
std::string CKeyFactsDataHandler::GetDate() { return m_bOnKeyFact ? m_pKeyFact->GetDateRangeText() : ""; }
std::string CKeyFactsDataHandler::GetStartDateAttributes() {
    return m_bOnKeyFact ? m_pKeyFact->GetStartDateXmlAttributes() : "";
}
std::string CKeyFactsDataHandler::GetEndDateAttributes() {
    return m_bOnKeyFact ? m_pKeyFact->GetEndDateXmlAttributes() : "";
}
void CKeyFactsDataHandler::GetStartDateTime(std::string& date, std::string& time) {
    date.clear();
    time.clear();
    if (m_bOnKeyFact)
        m_pKeyFact->GetStartDateTimeTexts(date, time);
}
void CKeyFactsDataHandler::GetEndDateTime(std::string& date, std::string& time) {
    date.clear();
    time.clear();
    if (m_bOnKeyFact)
        m_pKeyFact->GetEndDateTimeTexts(date, time);
}
bool CKeyFactsDataHandler::IsUndisputed() { return m_bOnKeyFact && m_pKeyFact->GetIsUndisputed(); }

std::string CKeyFactsDataHandler::GetTitleFrom(size_t position) {
    const std::string text = GetTitle();
    // substr throws when the position lies beyond the end, hence the test. Position 3 of
    // "Contract" gives "tract", and position 8 or more gives empty text.
    return position < text.size() ? text.substr(position) : std::string();
}
std::string CKeyFactsDataHandler::GetDescriptionFrom(size_t position) {
    const std::string text = GetDescription();
    return position < text.size() ? text.substr(position) : std::string();
}

bool CKeyFactsDataHandler::FirstIssue() {
    m_bOnIssue = m_pIssues && m_pIssues->MoveFirst() && !m_pIssues->IsEOF();
    return m_bOnIssue;
}
bool CKeyFactsDataHandler::NextIssue() {
    // Testing the flag first also covers a null set, since the flag is only true with a set in
    // place. Once past the last issue, further calls stay false until FirstIssue starts again.
    m_bOnIssue = m_bOnIssue && m_pIssues->MoveNext() && !m_pIssues->IsEOF();
    return m_bOnIssue;
}
// No current issue reads as -1 here, whereas the annotation handler answers 0.
int32_t CKeyFactsDataHandler::GetIssueId() { return m_bOnIssue ? int32_t(m_pIssues->GetIssueId()) : -1; }
int32_t CKeyFactsDataHandler::GetIssueColor() { return m_bOnIssue ? m_pIssues->GetColor() : -1; }
std::string CKeyFactsDataHandler::GetIssueName() { return m_bOnIssue ? m_pIssues->GetName() : ""; }
std::string CKeyFactsDataHandler::GetIssueNumber() { return m_bOnIssue ? m_pIssues->GetNumbering() : ""; }

void CKeyFactsDataHandler::LoadCharacter() {
    // Starts from a blank record, so nothing of the previous character survives when there is no
    // current one or when the new one leaves a field unset.
    m_character = CCharacterDisplayInfo();
    if (m_bOnCharacter)
        m_pCharacters->ReadDisplayInfo(m_character);
}

bool CKeyFactsDataHandler::FirstCharacter() {
    m_bOnCharacter = m_pCharacters && m_pCharacters->MoveFirst() && !m_pCharacters->IsEOF();
    LoadCharacter();
    return m_bOnCharacter;
}
bool CKeyFactsDataHandler::NextCharacter() {
    m_bOnCharacter = m_bOnCharacter && m_pCharacters->MoveNext() && !m_pCharacters->IsEOF();
    // Must follow every change of m_bOnCharacter: the character getters read the copy in
    // m_character, not the query set.
    LoadCharacter();
    return m_bOnCharacter;
}
int32_t CKeyFactsDataHandler::GetCharacterId() const { return m_bOnCharacter ? int32_t(m_character.CharacterId) : -1; }
int32_t CKeyFactsDataHandler::GetCharacterNumber() const { return m_bOnCharacter ? m_character.Type : -1; }
std::string CKeyFactsDataHandler::GetCharacterName() const { return m_bOnCharacter ? m_character.Title : ""; }

// "Smith's car" gives "Smith", as the apostrophe is punctuation. Text without a stop comes back
// whole. Tabs and line breaks do not end a word.
std::string CKeyFactsDataHandler::FindEndOfWord(const std::string& text) {
    if (text.empty() || text[0] == ' ')
        return text;
    size_t stop = 0;
    while (stop < text.size()) {
        // std::ispunct is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, so the cast has to stay.
        const unsigned char c = static_cast<unsigned char>(text[stop]);
        if (c == ' ' || std::ispunct(c))
            break;
        ++stop;
    }
    return stop > 0 && stop < text.size() ? text.substr(0, stop) : text;
}

namespace {

constexpr size_t kContextLimit = 50;

void DropContextLineBreaks(std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\r' && c != '\n')
            out += c;
    text.swap(out);
}

// The first n characters, cut back to the last blank when it lies past
// position 1.
void KeepContextStart(std::string& text, size_t n) {
    // With n = 10, "the contract was" is first cut to "the contra" and then back to "the", so no
    // half word remains. A blank at position 0 or 1 is not used, because cutting there would leave
    // almost nothing.
    text = text.substr(0, n);
    const size_t blank = text.rfind(' ');
    if (blank != std::string::npos && blank > 1)
        text.resize(blank);
    DropContextLineBreaks(text);
}

// The last n characters, without what lies up to the first blank when that
// blank lies before position n - 2.
void KeepContextEnd(std::string& text, size_t n) {
    // Guards the subtraction, which would wrap around for text shorter than n.
    if (text.size() > n)
        text = text.substr(text.size() - n);
    const size_t blank = text.find(' ');
    // With n = 10, "signed the contract" leaves "e contract", and the part up to the blank is
    // dropped to give "contract". The test n >= 2 keeps n - 2 from wrapping, and the limit on the
    // position leaves at least two characters after the blank.
    if (blank != std::string::npos && n >= 2 && blank < n - 2)
        text = text.substr(blank + 1);
    DropContextLineBreaks(text);
}

}  // namespace

// Room goes to the hit first, then to the text before it, then to the text after it. Texts that
// fit together within the limit are returned untouched, line breaks included.
void CKeyFactsDataHandler::TrimContext(std::string& hit, std::string& before, std::string& after) {
    if (hit.size() + before.size() + after.size() <= kContextLimit)
        return;
    if (hit.size() <= kContextLimit) {
        if (hit.size() + before.size() <= kContextLimit) {
            // A hit of 20 and 20 before it leave 10 characters for the text after.
            KeepContextStart(after, kContextLimit - hit.size() - before.size());
        } else {
            after.clear();
            // A hit of 20 with 40 before it drops the text after and keeps at most the last 30
            // characters before the hit, the ones nearest to it.
            KeepContextEnd(before, kContextLimit - hit.size());
        }
        return;
    }
    // The hit alone exceeds the limit, so both surroundings go and the hit itself is shortened.
    before.clear();
    after.clear();
    KeepContextStart(hit, kContextLimit);
}

// ---- pleadings and research -------------------------------------------------------

std::string CContentItemDataHandler::GetFilePath() {
    // An empty GUID marks an item that was not loaded, so no path is asked for.
    if (m_strGUID.empty())
        return {};
    CBinderContentFiles* files = HandlerContentFiles(GetBinderDB(0));
    return files ? files->GetContentPath(m_nDataType, m_strGUID) : std::string();
}

namespace {

// "month / day / year" of a stored date: empty without one, -1 parts for a
// value that is no calendar date.
std::string ItemDateText(const COleDateTime& date) {
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d / %d", date.GetMonth(), date.GetDay(), date.GetYear());
    return text;
}

}  // namespace

// The number becomes m_nDataType, which GetFilePath passes on with the GUID. It must match what
// GetContentPath expects for this kind of item.
CPleadingDataHandler::CPleadingDataHandler(CBinderDB* db) : CContentItemDataHandler(db, 19) {}

// The fields are cleared before the lookup, so a missing row leaves an empty GUID and thereby an
// empty file path. The id is kept even when the lookup fails.
bool CPleadingDataHandler::Load(uint32_t id) {
    m_nId = id;
    m_strGUID.clear();
    m_strTitle.clear();
    m_bIsImage = false;
    m_strType.clear();
    m_strAuthor.clear();
    m_strDate.clear();
    m_strRecipient.clear();
    return SetPleading(id);
}

bool CPleadingDataHandler::SetPleading(uint32_t pleadingId) {
    CBinderDB* db = GetBinderDB(0);
    if (!db)
        return false;
    // Members are written only after a row has been found, so calling SetPleading directly with an
    // unknown id changes nothing.
    CPleadingPropsByIdQuerySet set(db, pleadingId);
    if (!set.Open() || !set.MoveFirst())
        return false;
    CPleadingProps props;
    set.GetPleadingProps(props);
    m_nId = pleadingId;
    m_strGUID = props.m_strGUID;
    m_strType = props.m_strType;
    m_strAuthor = props.m_strAuthor;
    m_strDate = ItemDateText(props.m_date);
    m_strTitle = props.m_strName;
    m_strRecipient = props.m_strRecipient;
    m_bIsImage = props.m_bIsImage;
    return true;
}

CResearchDataHandler::CResearchDataHandler(CBinderDB* db) : CContentItemDataHandler(db, 20) {}

// Every text and flag is emptied here because SetResearch alone leaves them as they were on
// failure. A field added to the class needs a line here as well as one in SetResearch.
bool CResearchDataHandler::Load(uint32_t id) {
    m_nId = id;
    m_strGUID.clear();
    m_strTitle.clear();
    m_bIsImage = false;
    m_strType.clear();
    m_strAuthor.clear();
    m_strDate.clear();
    m_strFlagImageName.clear();
    m_strFlagHelpText.clear();
    m_strFlagDate.clear();
    m_strFlagName.clear();
    m_strComments.clear();
    m_strCategory.clear();
    m_bFromResearchService = false;
    return SetResearch(id);
}

bool CResearchDataHandler::SetResearch(uint32_t researchId) {
    CBinderDB* db = GetBinderDB(0);
    std::unique_ptr<CQuillmarkFlagResearchQuerySetByID> set;
    if (db)
        set = std::make_unique<CQuillmarkFlagResearchQuerySetByID>(db, researchId);
    // Without a database the set stays null, so that case shares the log entry and the false
    // result with a failed open and an id without a row.
    if (!set || !set->Open() || set->IsEmpty() || !set->MoveFirst()) {
        RDH_LOG_ERROR("Unable to locate research record", "ResearchDataHandler");
        return false;
    }
    CResearchData data;
    set->GetResearchData(data);
    m_nId = researchId;
    m_strGUID = data.GUID;
    m_strType = data.Type;
    m_strAuthor = data.Author;
    m_strDate = ItemDateText(data.Date);
    // A research row without a flag reads empty flag texts.
    m_strFlagImageName = set->m_strFlagFileName.empty() ? std::string() : "Rpt" + set->m_strFlagFileName;
    m_strFlagHelpText = set->m_strFlagHelpText;
    m_strFlagDate = ItemDateText(data.QuillmarkUpdateDate);
    m_strFlagName = set->m_strFlagName;
    m_strTitle = data.Title;
    m_strComments = data.Comments;
    m_strCategory = data.Category;
    m_bFromResearchService = data.IsHarlscope;
    m_bIsImage = data.IsImage;
    return true;
}
#undef RDH_LOG_ERROR
