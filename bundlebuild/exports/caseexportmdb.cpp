// The Sanction transcript database and case export: CPubCaseExportMDB.
#include "bundlebuild/exports/caseexportmdb.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/exports/caseexhibitname.h"
#include "bundlebuild/exports/casevideo.h"
#include "bundlebuild/saveas.h"
#include "platform/ado/comerror.h"
#include "image/imagemanager.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/oledate.h"
#include "util/xmldoc.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Two limits apply to the same computed length. ExportCase refuses a General row longer than 2048,
// while GetRecordLengthExcess measures against the lower 1980. A length of 2000 is therefore
// reported as an excess of 20 although ExportCase would still accept it.
constexpr int32_t kGeneralRecordLimit = 2048;
constexpr int32_t kDialogRecordLimit = 1980;
// ExportCase refuses a database path of this length or more. It also refuses a case folder whose
// length plus 10 reaches it, so the longest accepted folder has 249 bytes.
constexpr size_t kMaxPath = 260;
constexpr size_t kMaxStoredText = 255;
constexpr const char* kVersion = "2.6";
// The SegmentInfo text for items that have no video length. It has the same shape as the text
// WriteVideoRows builds, with zeros in every place.
constexpr const char* kNoSegments = "0|0|0.0+0.0|0";
// Used in the log line about a duplicate exhibit and nowhere else here. WriteExhibitRows decides
// by the error code of the caught engine error, not by this number.
constexpr int32_t kDuplicateInUniqueIndex = 3022;

// Ends a field list. CreateTable walks a list until it meets an empty name and has no count to
// stop it, so a list without this entry would be read past its end.
constexpr SMdbField kEnd = {"", 0, 0, 0};

// ---------------------------------------------------------------- table descriptions

constexpr SMdbField kInfoFields[] = {
    {"Index", kMdbLong, 0, kMdbAutoIncrement},
    {"MediaGroup", kMdbText, 255, 0},
    {"SourceCase", kMdbText, 255, 0},
    {"FirstName", kMdbText, 255, 0},
    {"LastName", kMdbText, 255, 0},
    {"Date", kMdbText, 255, 0},
    {"StartPage", kMdbLong, 0, 0},
    {"EndPage", kMdbLong, 0, 0},
    {"LinesPerPage", kMdbLong, 0, 0},
    {"Complete", kMdbBoolean, 0, 0},
    kEnd,
};

// WriteLineRows fills this table and the per-transcript tables with one column list. The names
// here differ from that list in letter case (TimeCode, TimeStamp, Temp), so the insert relies on
// names being matched without regard to case. "Native" here is "NativeText" in the other table,
// and the shared list names neither.
constexpr SMdbField kMainFields[] = {
    {"Index", kMdbLong, 0, kMdbAutoIncrement},
    {"TimeCode", kMdbSingle, 0, 0},
    {"TimeStamp", kMdbText, 255, 0},
    {"Temp", kMdbText, 255, 0},
    {"PageNum", kMdbLong, 0, 0},
    {"LineNum", kMdbLong, 0, 0},
    {"NoDisplay", kMdbBoolean, 0, 0},
    {"Text", kMdbText, 255, 0},
    {"Native", kMdbText, 255, 0},
    {"Redact", kMdbBoolean, 0, 0},
    kEnd,
};

constexpr SMdbField kMpegsFields[] = {
    {"Index", kMdbLong, 0, kMdbAutoIncrement},
    {"MediaGroup", kMdbText, 255, 0},
    {"ID", kMdbText, 255, 0},
    {"FullPath", kMdbText, 255, 0},
    {"Duration", kMdbSingle, 0, 0},
    {"Offset", kMdbSingle, 0, 0},
    kEnd,
};

// The layout of the TRANnnn tables, one for each transcript of a case. A column that WriteLineRows
// fills must exist both here and in kMainFields, because the same code writes both.
constexpr SMdbField kLineTableFields[] = {
    {"Index", kMdbLong, 0, kMdbAutoIncrement},
    {"Timecode", kMdbSingle, 0, 0},
    {"Timestamp", kMdbText, 255, 0},
    {"TEMP", kMdbText, 255, 0},
    {"PageNum", kMdbLong, 0, 0},
    {"LineNum", kMdbLong, 0, 0},
    {"NoDisplay", kMdbBoolean, 0, 0},
    {"Text", kMdbText, 255, 0},
    {"NativeText", kMdbText, 255, 0},
    {"Redact", kMdbBoolean, 0, 0},
    kEnd,
};

// The size counts for text fields alone. QV_F gives 0 because CreateTable ignores the size of
// other types.
#define QV_T(name) {name, kMdbText, 255, 0}
#define QV_F(name, type) {name, type, 0, 0}

// The fields every item table starts with; idAttributes marks DOCUMENTS'
// unique ID.
#define QV_ITEM_FIELDS(idAttributes)                                                               \
    {"Index", kMdbLong, 0, kMdbAutoIncrement}, QV_T("Group"), QV_T("Grouping"),                    \
        {"ID", kMdbText, 255, idAttributes}, QV_F("PageNum", kMdbSingle), QV_F("SourceID", kMdbLong), \
        QV_T("Filepath"), QV_T("File"), QV_T("Volume"), QV_F("Description", kMdbMemo), QV_T("ExhibitNum"), \
        QV_T("TrialNum"), QV_F("Notes", kMdbMemo), QV_T("AddedBy"), QV_F("IsRoot", kMdbBoolean),   \
        QV_F("IsMulti", kMdbBoolean), QV_F("NoResize", kMdbBoolean), QV_F("Admitted", kMdbDate),    \
        QV_F("DateAdded", kMdbDate), QV_T("SegmentInfo"), QV_F("Tag", kMdbBoolean)

constexpr SMdbField kAnnotations[] = {QV_T("ID"), QV_T("Table"), QV_F("AnnData", kMdbMemo), QV_T("AltLangID"), kEnd};
constexpr SMdbField kAuthors[] = {QV_T("Authors"), kEnd};
constexpr SMdbField kCaseInfo[] = {QV_T("CaseName"), QV_F("TrialDate", kMdbDate), QV_T("Location"),
                                   QV_F("Personnel", kMdbMemo), QV_F("DateInfo", kMdbMemo), kEnd};
constexpr SMdbField kCoding[] = {
    QV_T("SourceID"), QV_T("SourceGroup"), QV_T("Table"), QV_F("DocDate", kMdbDate), QV_T("Type"),
    QV_F("Authors", kMdbMemo), QV_F("Recipients", kMdbMemo), QV_F("Issues", kMdbMemo),
    QV_F("Privileged", kMdbBoolean), QV_F("Flag", kMdbBoolean), QV_F("Summary", kMdbMemo), QV_F("Status", kMdbLong),
    QV_T("Reason"), QV_F("StatusDate", kMdbDate), QV_F("Objections", kMdbMemo), QV_T("Introduced"), QV_T("User"),
    QV_T("BatesNum"), QV_T("Other"), kEnd};
// The unique ID is what makes a second exhibit with the same base name fail on insert.
// WriteExhibitRows depends on that failure to leave the repeated rows out, and the other item
// tables pass 0 here and accept repeated IDs.
constexpr SMdbField kDocuments[] = {QV_ITEM_FIELDS(kMdbUnique), QV_T("FileSize"), QV_T("OCRText"), QV_T("StudioType"),
                                    kEnd};
constexpr SMdbField kFolderOrder[] = {QV_T("Name"), QV_F("Order", kMdbLong), kEnd};
constexpr SMdbField kFolders[] = {QV_T("Name"), QV_T("Group"), QV_T("ID"), QV_F("Icon", kMdbLong),
                                  QV_F("Show", kMdbBoolean), QV_F("PageNum", kMdbLong), QV_T("Record"), kEnd};
// The text columns are 255 wide one by one, but the row as a whole is limited too.
// GeneralTableRecordLength adds up the values before anything is created, since long folder paths
// are repeated across this row.
constexpr SMdbField kGeneral[] = {
    QV_T("Creation Date"), QV_T("CreatedBy"), QV_T("Version"), QV_F("SizeAtLoad", kMdbLong), QV_T("CaseName"),
    QV_T("File"), QV_F("LastSize", kMdbLong), QV_T("Bullets"), QV_T("Captures"), QV_T("CaseItems"), QV_T("Exports"),
    QV_T("OCRText"), QV_T("Other"), QV_T("Selective"), QV_T("Stills"), QV_T("TextClips"), QV_T("TimeLines"), kEnd};
constexpr SMdbField kImages[] = {QV_ITEM_FIELDS(0), QV_T("FileSize"), QV_T("OCRText"), QV_T("StudioType"), kEnd};
constexpr SMdbField kIntroduced[] = {QV_T("Introduced"), kEnd};
constexpr SMdbField kIssues[] = {QV_T("Issues"), kEnd};
constexpr SMdbField kMiscex[] = {QV_ITEM_FIELDS(0), QV_T("FileSize"), QV_T("OCRText"), QV_T("StudioType"), kEnd};
constexpr SMdbField kObjections[] = {QV_T("Objections"), kEnd};
constexpr SMdbField kPresentations[] = {QV_T("Name"),           QV_F("Sequence", kMdbLong), QV_T("Group"),
                                        QV_T("ID"),             QV_F("Icon", kMdbLong),     QV_F("Show", kMdbBoolean),
                                        QV_F("PageNum", kMdbLong), QV_T("Record"),          kEnd};
constexpr SMdbField kPresOrder[] = {QV_T("Name"), QV_F("Order", kMdbLong), kEnd};
constexpr SMdbField kQueries[] = {QV_T("Name"), {"SQL", kMdbMemo, 1024, 0}, QV_F("CreationDate", kMdbDate),
                                  QV_F("Order", kMdbLong), QV_F("Show", kMdbBoolean), kEnd};
constexpr SMdbField kRecipients[] = {QV_T("Recipients"), kEnd};
constexpr SMdbField kTemp[] = {QV_T("Group"), QV_T("ID"), QV_F("PageNum", kMdbLong), QV_F("Icon", kMdbLong), kEnd};
// StartPage, EndPage, LinesPerPage and Complete are text here, while the Info table of a single
// transcript holds numbers and a boolean. WriteTranscriptRow therefore passes strings for them.
constexpr SMdbField kTranscripts[] = {QV_ITEM_FIELDS(0),     QV_F("HasVideo", kMdbBoolean), QV_T("Date"),
                                      QV_T("FirstName"),     QV_T("LastName"),              QV_T("MediaGroup"),
                                      QV_T("StartPage"),     QV_T("EndPage"),               QV_T("LinesPerPage"),
                                      QV_T("TranTable"),     QV_T("Complete"),              QV_T("UID"),
                                      QV_T("Vol"),           kEnd};
constexpr SMdbField kType[] = {QV_T("Type"), kEnd};
constexpr SMdbField kVideos[] = {QV_ITEM_FIELDS(0),         QV_T("FileSize"),          QV_T("TranTable"),
                                 QV_F("Length", kMdbSingle), QV_F("Offset", kMdbSingle), QV_F("Sequence", kMdbLong),
                                 QV_F("MultiSegs", kMdbMemo), QV_F("ExSync", kMdbMemo),  QV_T("Still"),
                                 kEnd};

#undef QV_ITEM_FIELDS
#undef QV_F
#undef QV_T

struct STableDescription {
    const char* name;
    const SMdbField* fields;
};

// All these tables are created even when the export puts no row in them. The case export fills
// CaseInfo, General, PresOrder, TRANSCRIPTS, VIDEOS, DOCUMENTS and MISCEX; the rest stay empty.
constexpr STableDescription kCaseTables[] = {
    {"Annotations", kAnnotations}, {"Authors", kAuthors},         {"CaseInfo", kCaseInfo},
    {"Coding", kCoding},           {"DOCUMENTS", kDocuments},     {"FolderOrder", kFolderOrder},
    {"Folders", kFolders},         {"General", kGeneral},         {"IMAGES", kImages},
    {"Introduced", kIntroduced},   {"Issues", kIssues},           {"MISCEX", kMiscex},
    {"Objections", kObjections},   {"Presentations", kPresentations}, {"PresOrder", kPresOrder},
    {"Queries", kQueries},         {"Recipients", kRecipients},   {"Temp", kTemp},
    {"TRANSCRIPTS", kTranscripts}, {"Type", kType},               {"VIDEOS", kVideos},
};

// The ten folder fields of the General row and their folders.
struct SGeneralFolder {
    const char* field;
    // Relative to the case folder and ending in "/". The separator is part of the stored value and
    // is counted in the record length.
    const char* folder;
};
// WriteGeneralRow and GeneralTableRecordLength both walk this list, so an added entry changes the
// row and its computed length together. The divisor 11 in CDBPathTooLong comes from these ten
// entries plus the database path, and has to change with the number of entries.
constexpr SGeneralFolder kGeneralFolders[] = {
    {"CaseItems", "CaseItems/"},           {"Exports", "Exports/"},
    {"OCRText", "OCRText/"},               {"Selective", "Selective/"},
    {"Bullets", "CaseItems/Bullets/"},     {"Captures", "CaseItems/Captures/"},
    {"TextClips", "CaseItems/TextClips/"}, {"TimeLines", "CaseItems/TimeLines/"},
    {"Other", "CaseItems/Other/"},         {"Stills", "CaseItems/Stills/"},
};

// The folders of a case, in the order they are made.
constexpr const char* kCaseFolders[] = {
    "CaseItems",           "Exports",           "OCRText",             "Selective",
    "CaseItems/Bullets",   "CaseItems/Captures", "CaseItems/Documents", "CaseItems/Images",
    "CaseItems/Other",     "CaseItems/Stills",  "CaseItems/TextClips", "CaseItems/TimeLines",
    "CaseItems/Videos",
};

// ---------------------------------------------------------------- small helpers

std::string MdbDateText(const COleDateTime& date)
{
    // An aux date that is missing arrives here as a null date and gives the empty text. A valid 7
    // March 2004 gives "03/07/2004", month first whatever the locale.
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    return CaseExportFormat("%02d/%02d/%04d", date.GetMonth(), date.GetDay(), date.GetYear());
}

std::string MdbTodayText()
{
    return MdbDateText(COleDateTime::GetCurrentTime());
}

std::string MdbLoggedOnUser()
{
    std::vector<char> buffer(4096);
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r answers 0 with a null result when the user has no entry, so both are tested. The
    // name points into the local buffer and is copied into the returned string. In any failing
    // case the USER variable is tried, and without it the name is empty.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return found->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

// The file name of a stored path (either separator).
std::string MdbFileNameOf(const std::string& path)
{
    // Stored paths may carry either separator, so both are looked for: "C:\media\a.mpg" gives
    // "a.mpg". A path that ends in a separator gives the empty text, which CopyVideoFiles treats
    // as a video that cannot be copied.
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string MdbWithoutExtension(const std::string& name)
{
    // Cuts at the last dot, so "tape.01.mpg" gives "tape.01". Pass a bare file name: in a whole
    // path the last dot could belong to a folder.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string MdbFolderOf(const std::string& path)
{
    // Looks for "/" alone, so it is meant for paths already in the file system's form and not for
    // stored ones with backslashes.
    const size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}


bool MdbIsFolder(const std::string& path)
{
    struct stat status {};
    // A path that cannot be examined counts as no folder, the same as one that does not exist.
    return platform::fs::Current().Stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MdbExists(const std::string& path)
{
    struct stat status {};
    return platform::fs::Current().Stat(path.c_str(), &status) == 0;
}

// A page of a transcript, given back however the scope is left.
class CMdbPageHold {
public:
    // The page can be null when it does not load, so callers test Get() before using it. The
    // transcript must outlive the hold, because the destructor gives the page back to it.
    CMdbPageHold(CTXFile& transcript, uint32_t index) : m_transcript(transcript), m_page(transcript.GetPage(index)) {}
    ~CMdbPageHold()
    {
        if (m_page)
            m_transcript.ReleasePage(m_page);
    }
    // A copy would give the same page back twice.
    CMdbPageHold(const CMdbPageHold&) = delete;
    CMdbPageHold& operator=(const CMdbPageHold&) = delete;
    CTranscriptPage* Get() const { return m_page; }

private:
    CTXFile& m_transcript;
    CTranscriptPage* m_page;
};

// Removes a folder with everything below it, through the file layer.
void MdbRemoveTree(const std::string& path)
{
    platform::fs::FileSystem& fs = platform::fs::Current();
    struct stat status {};
    // LinkStat looks at a link itself, so a symbolic link inside the tree is removed as a link and
    // what it points to is left alone.
    if (fs.LinkStat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        std::vector<std::string> names;
        // The children go first because a folder must be empty before it can be removed. The
        // recursion needs ListFolder to leave out "." and "..". Failures are not reported, so
        // whatever cannot be removed stays behind.
        if (fs.ListFolder(path.c_str(), names) == 0)
            for (const std::string& name : names)
                MdbRemoveTree(path + "/" + name);
        fs.RemoveFolder(path.c_str());
    } else {
        fs.Remove(path.c_str());
    }
}

// The exhibit's file name in the case, UTF-8 as the folder and the
// database hold it, so that the rows name the file written.
std::string MdbBaseName(const CCaseExhibit& exhibit)
{
    // The separators are replaced before anything else, so the result is one file name and cannot
    // reach into another folder: "A/B: 1" becomes "A_B_ 1". WriteExhibit and WriteExhibitRows each
    // call this and must get the same answer for a row to match its file.
    return CaseExportUtf8Name(CPubCaseExportBase::SanitizeFileName(exhibit.auxData.Name, '_'));
}

bool MdbHasPageImages(const CCaseExhibit& exhibit)
{
    // Callers that choose a folder or table also require that the native file is not a PDF, since
    // a PDF is exported as it is even when the exhibit has page images.
    return exhibit.auxData.IsImage && exhibit.auxData.TotalPages > 0;
}

// The boundary of both exports: an engine error is a database failure
// with the engine's text; the rest as every exporter converts it.
[[noreturn]] void MdbRethrowMdbFailure(const char* fileName, int32_t line)
{
    try {
        // Rethrows the exception being handled, so this function may be called only from inside a
        // catch block. Without a current exception the bare throw ends the program.
        throw;
    } catch (const ado::ComError& e) {
        // An exception thrown in one handler is not offered to the handlers beside it, so this
        // kDatabase error leaves the function without being converted again below.
        ThrowCaseExportException(CCaseExportException::kDatabase, e.Description(), fileName, line);
    } catch (...) {
        RethrowAsCaseExportException(fileName, line);
    }
}

}  // namespace

// ---------------------------------------------------------------- construction

CPubCaseExportMDB::CPubCaseExportMDB() : m_videoData(std::make_unique<CCaseVideoData>()), m_userName(MdbLoggedOnUser())
{
}

CPubCaseExportMDB::~CPubCaseExportMDB()
{
    // A destructor is noexcept by default, and an exception that left it would end the program.
    try {
        CloseDatabase(false);
    } catch (...) {
        // Reported here: a destructor has no caller to tell, and the
        // temporary is dropped either way.
        SDLogPPError("CPubCaseExportMDB::~CPubCaseExportMDB: closing the database failed");
    }
    // The database's temporary file lies inside this folder during a case export, so it is
    // abandoned above before the tree goes. The name is empty once a case has been placed or a
    // failed export has cleaned up.
    if (!m_stageFolder.empty())
        MdbRemoveTree(m_stageFolder);
}

// ---------------------------------------------------------------- exports

void CPubCaseExportMDB::ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id)
{
    SDLogPPDebug("void CPubCaseExportMDB::ExportFromBundle(const std::string&, CPubBundle*, const CContentId&)");
    try {
        // Set before the branch, because the case name, the transcripts and the exhibits are all
        // read through this member later.
        m_pBundle = bundle;
        CPubBundleTranscript record;
        // An id with text that the bundle knows gives a database for that one transcript. An empty
        // id, or one the bundle does not find, leads to the export of the whole case.
        if (bundle != nullptr && !id.GetIdText().empty() && bundle->GetTranscript(id, record))
            ExportTranscriptDatabase(path, record);
        else
            ExportCase(path);
    } catch (...) {
        // The clean-up runs while the original exception is still the current one, so the rethrow
        // at the end still sees it. The open file is given up first, as it may lie in the folder
        // removed next.
        CloseDatabase(false);
        if (!m_stageFolder.empty()) {
            MdbRemoveTree(m_stageFolder);
            m_stageFolder.clear();
        }
        MdbRethrowMdbFailure(__FILE__, __LINE__);
    }
}

void CPubCaseExportMDB::ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData)
{
    SDLogPPDebug("void CPubCaseExportMDB::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)");
    try {
        // Starts with no videos, so that times left from an earlier export on this object cannot
        // reach the lines. No bundle record is at hand here to read videos from, so every line is
        // written without a time and the MPEGS table stays empty.
        m_videoData = std::make_unique<CCaseVideoData>();
        CreateDatabase(path);
        CreateTranscriptTables();
        WriteInfoRow(transcript, GetAuxDateTime(auxData), auxData.szWitnessFirst.c_str(),
                     auxData.szWitnessLast.c_str());
        WriteLineRows("Main", transcript);
        CloseDatabase(true);
    } catch (...) {
        CloseDatabase(false);
        MdbRethrowMdbFailure(__FILE__, __LINE__);
    }
}

void CPubCaseExportMDB::ExportTranscriptDatabase(const std::string& path, const CPubBundleTranscript& record)
{
    // A damaged transcript fails before any database is made.
    CCaseExportSession session(GetTranscriptPath(record));
    CTXFile* transcript = &session.File();
    CreateDatabase(path);
    CreateTranscriptTables();
    m_videoData = std::make_unique<CCaseVideoData>();
    // The answer is not needed: without videos the list is empty, the lines get no times and MPEGS
    // gets no rows. This has to come before WriteLineRows, which looks the times up in this data.
    ReadVideoData(record, *m_videoData);

    CTXAuxData aux;
    uint16_t headerOption = 0;
    transcript->ReadHeader(aux, headerOption, false);
    // The names come from the transcript's own header, the date from the bundle's record.
    WriteInfoRow(*transcript, record.date, aux.szWitnessFirst.c_str(), aux.szWitnessLast.c_str());
    WriteLineRows("Main", *transcript);
    WriteMpegRows(record.strName);
    CloseDatabase(true);
}

// ---------------------------------------------------------------- database layer

void CPubCaseExportMDB::CreateDatabase(const std::string& path)
{
    // A case's database is checked under its final name.
    const bool staged = !m_stageFolder.empty() && path.compare(0, m_stageFolder.size(), m_stageFolder) == 0;
    // The stage folder's name is longer than the final one, so checking the staged path could
    // refuse a path that fits. For a stage "/out/.Smith.ab12cd" the path checked is
    // "/out/Smith/case.mdb".
    CheckPathLength(staged ? m_caseFolder + path.substr(m_stageFolder.size()) : path);
    // Gives up a database that is still open, so that the file and the writer are free for the new
    // one.
    CloseDatabase(false);
    // The new database is made beside the target and replaces it only
    // when it is complete, so that a failed export leaves the old file.
    const pathfs::FilePath target{StoredPath(path)};
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    if (const int error = pathfs::Begin(m_dbFile, target, options); error != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, std::string(target.c_str()) + ": " + std::strerror(error));
    // The Jet file is laid out whole when it is complete.
    m_db = std::make_unique<ado::jet::Writer>();
}

void CPubCaseExportMDB::CloseDatabase(bool keep)
{
    // The writer is moved out at once, so m_db is empty however this function ends. A later call
    // from a catch block or the destructor then finds nothing to build and just abandons the file.
    std::unique_ptr<ado::jet::Writer> db = std::move(m_db);
    // With keep set but no writer or no open file there is nothing to store, and the call returns
    // without an error.
    if (!keep || !db || m_dbFile.Descriptor() < 0) {
        m_dbFile.Abandon();
        return;
    }
    // The whole database is built in memory as one block of bytes before the first one is written.
    const std::string bytes = db->Build();
    if (const int error = platform::fs::WriteAll(m_dbFile.Descriptor(), bytes.data(), bytes.size()); error != 0) {
        m_dbFile.Abandon();
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, m_dbFile.Target() + ": " + std::strerror(error));
    }
    // Up to this call the target keeps its old content. A failure here is raised as kFileIO like a
    // failed write, so callers need no separate check.
    if (const int error = m_dbFile.Commit(); error != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, m_dbFile.Target() + ": " + std::strerror(error));
}

void CPubCaseExportMDB::CreateTable(const std::string& name, const SMdbField* fields)
{
    std::vector<ado::jet::ColumnDef> columns;
    std::vector<ado::jet::IndexDef> indexes;
    // Stops at the empty name of kEnd.
    for (const SMdbField* field = fields; field->name[0] != '\0'; ++field) {
        ado::jet::ColumnDef column;
        column.name = field->name;
        // The field's type number is used as the engine's own, so the kMdb type values must stay
        // equal to those of ado::jet::ColumnType.
        column.type = ado::jet::ColumnType(uint8_t(field->type));
        // A size given for another type is dropped, as happens to the 1024 of the SQL memo in
        // Queries.
        column.size = field->type == kMdbText ? field->size : 0;
        column.autoIncrement = (field->attributes & kMdbAutoIncrement) != 0;
        // Not required; the empty text is allowed for Text and Memo only.
        column.required = false;
        column.allowZeroLength = field->type == kMdbText || field->type == kMdbMemo;
        columns.push_back(column);
        // The auto-numbered field is the primary index; a unique field
        // gets an index of its own; both are named like the field.
        if (field->attributes & kMdbAutoIncrement)
            indexes.push_back({field->name, field->name, true, true, true});
        else if (field->attributes & kMdbUnique)
            indexes.push_back({field->name, field->name, false, true, true});
    }
    m_db->CreateTable(name, columns, indexes);
}

void CPubCaseExportMDB::CreateTranscriptTables()
{
    // All three tables must exist before the Info, line and MPEGS rows are added.
    CreateTable("Info", kInfoFields);
    CreateTable("Main", kMainFields);
    CreateTable("MPEGS", kMpegsFields);
}

void CPubCaseExportMDB::InsertRow(const std::string& table, const std::vector<std::string>& columns,
                                  const std::vector<ado::Variant>& values)
{
    std::vector<std::pair<std::string, ado::Variant>> row;
    // The two lists belong together by position. The loop counts the columns, so a values list
    // that is shorter would be read past its end and a longer one would lose its tail without
    // notice.
    for (size_t i = 0; i < columns.size(); ++i)
        row.emplace_back(columns[i], values[i]);
    m_db->AddRow(table, row);
}

int32_t CPubCaseExportMDB::RowCount(const std::string& table)
{
    // Callers use the count plus one as the SourceID of the row they are about to add. The value
    // is worked out before the insert, so the first row of a table gets 1.
    return m_db->RowCount(table);
}

void CPubCaseExportMDB::WriteInfoRow(CTXFile& transcript, const COleDateTime& date, const std::string& firstName,
                                     const std::string& lastName)
{
    const uint16_t pages = transcript.GetPageCount();
    // These are the page numbers the transcript gives, not positions, so a transcript can start at
    // page 5. One without pages is written as page 1 to 1 with 25 lines.
    const int32_t startPage = pages > 0 ? int32_t(transcript.GetPageNumber(0)) : 1;
    const int32_t endPage = pages > 0 ? int32_t(transcript.GetPageNumber(pages - 1u)) : 1;
    int32_t linesPerPage = 25;
    if (pages > 0) {
        // The line count of the middle page stands for the whole transcript, so a short first or
        // last page does not decide it. With 9 pages this is index 4, with one page index 0. If
        // the page does not load, 25 stays.
        CMdbPageHold middle(transcript, pages / 2u);
        if (middle.Get() != nullptr)
            linesPerPage = int32_t(middle.Get()->GetLineCount());
    }
    // An empty first or last name is stored as "_". MediaGroup and SourceCase are not set by this
    // row.
    InsertRow("Info", {"FirstName", "LastName", "Date", "StartPage", "EndPage", "LinesPerPage", "Complete"},
              {firstName.empty() ? std::string("_") : firstName, lastName.empty() ? std::string("_") : lastName,
               MdbDateText(date), startPage, endPage, linesPerPage, true});
}

bool CPubCaseExportMDB::FindLineOffset(uint32_t pageNumber, uint32_t lineNumber, uint32_t& offset) const
{
    // Offsets count from the start of their own video, in milliseconds. The durations of the
    // videos already passed are added to get the time on the whole recording: a line at 5000 in
    // the second video, after a first one of 600000, gives 605000.
    uint32_t passed = 0;
    for (const auto& video : m_videoData->GetVideos()) {
        for (const CCaseVideoOffset& record : video->offsets)
            if (uint32_t(record.nPageNumber) == pageNumber && uint32_t(record.nLineNumber) == lineNumber) {
                offset = record.nOffset + passed;
                // The first match in video order wins. When there is none, offset is left as the
                // caller set it.
                return true;
            }
        passed += uint32_t(video->nDuration);
    }
    return false;
}

void CPubCaseExportMDB::WriteLineRows(const std::string& table, CTXFile& transcript)
{
    // Without videos the search through the offsets is skipped for every line.
    const bool timed = !m_videoData->GetVideos().empty();
    const std::vector<std::string> columns = {"Timecode", "Timestamp", "TEMP",  "PageNum",
                                              "LineNum",  "NoDisplay", "Text", "Redact"};
    const uint16_t pages = transcript.GetPageCount();
    for (uint32_t index = 0; index < pages; ++index) {
        // Held for one turn of the loop, so the page is given back before the next one is fetched,
        // also when an insert throws.
        CMdbPageHold page(transcript, index);
        // A page that does not load ends the export with an error, so that the database never
        // lacks pages without notice.
        if (page.Get() == nullptr)
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData,
                              CaseExportFormat("Page %u of the transcript does not load", index));
        const int32_t pageNumber = int32_t(transcript.GetPageNumber(index));
        // Lines are numbered by their position on the page, starting at 1. FindLineOffset compares
        // this number with the line numbers of the video data, so the count must go up for each
        // line, with or without text.
        int32_t lineNumber = 1;
        for (const CNumberedLine* line = page.Get()->GetFirstLine(); line != nullptr;
             line = line->GetNext(), ++lineNumber) {
            ado::Variant timecode = ado::Variant::Null();
            ado::Variant timestamp = ado::Variant::Null();
            uint32_t offset = 0;
            // An offset of 0 counts as no time, so a line at the very start of the first video
            // keeps Null in both time columns.
            if (timed && FindLineOffset(uint32_t(pageNumber), uint32_t(lineNumber), offset) && offset >= 1) {
                timecode = double(float(offset) / 1000.0f);
                // The time stamp drops the fraction while the time code keeps it. An offset of
                // 3725999 gives 3725 whole seconds and "01:02:05", beside a time code of about
                // 3725.999.
                const uint32_t s = offset / 1000;
                timestamp = CaseExportFormat("%02u:%02u:%02u", s / 3600, s % 3600 / 60, s % 60);
            }
            std::string text(line->GetTextView());
            // A line break inside a line becomes a blank, so the row's text stays on one line.
            std::replace(text.begin(), text.end(), '\n', ' ');
            InsertRow(table, columns,
                      {timecode, timestamp, "LN", pageNumber, lineNumber, false,
                       std::to_string(lineNumber) + "    " + text, false});
        }
        // Closes each page with a row of its own, marked "PG" in place of "LN", with line number 0
        // and no text. A page without lines still gets this row.
        InsertRow(table, columns,
                  {ado::Variant::Null(), ado::Variant::Null(), "PG", pageNumber, int32_t(0), false,
                   ado::Variant::Null(), false});
    }
}

void CPubCaseExportMDB::WriteMpegRows(const std::string& transcriptName)
{
    // Kept in seconds and raised after each insert, so a row holds the start of its own video.
    // Durations of 600 and 450 seconds give offsets 0 and 600.
    float offset = 0;
    for (const auto& video : m_videoData->GetVideos()) {
        // Just the file name is stored, in FullPath too; the folder of the source is not carried
        // over.
        const std::string file = MdbFileNameOf(video->strSourcePath);
        const float duration = float(uint32_t(video->nDuration)) / 1000.0f;
        InsertRow("MPEGS", {"MediaGroup", "ID", "FullPath", "Duration", "Offset"},
                  {transcriptName + " - " + MdbTodayText(), MdbWithoutExtension(file), file, double(duration),
                   double(offset)});
        offset += duration;
    }
}

// ---------------------------------------------------------------- record length

std::string CPubCaseExportMDB::CaseFolderOf(const std::string& path)
{
    std::string folder = path;
    // A dot counts as the start of an extension only after the last slash: "/out/Smith.mdb" gives
    // "/out/Smith", while "/out.v2/Smith" stays whole.
    const size_t slash = folder.find_last_of('/');
    const size_t dot = folder.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        folder.erase(dot);
    // Blanks and dots at the end of the name are dropped, but not past the slash: "/out/Smith v.
    // .mdb" gives "/out/Smith v". A name made of nothing else leaves "/out/", which ExportCase
    // refuses for its empty name.
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '.') &&
           (slash == std::string::npos || folder.size() > slash + 1))
        folder.pop_back();
    return folder;
}

int32_t CPubCaseExportMDB::GeneralTableRecordLength(const std::string& databasePath, const std::string& caseName)
{
    const std::string user = MdbLoggedOnUser();
    const std::string count = std::to_string(user.size() + 1);
    const std::string folder = MdbFolderOf(databasePath);
    // An estimate of the General row from the values WriteGeneralRow will store. The count's
    // digits are also added to the database path, which makes that entry slightly longer than the
    // path itself.
    std::vector<std::string> fields = {
        COleDateTime::GetCurrentTime().Format(), user, kVersion, count, caseName.substr(0, kMaxStoredText),
        databasePath + count,
    };
    // With the database path, the case folder is counted eleven times. For a folder of 100 bytes
    // the path takes 109 and the ten folder entries 1156, so 1265 are used before the date, user,
    // version, count and case name are added.
    for (const SGeneralFolder& entry : kGeneralFolders)
        fields.push_back(folder + "/" + entry.folder);
    int32_t total = 0;
    for (const std::string& field : fields) {
        SDLogPPDebugF("Mdb field: %s", field.c_str());
        SDLogPPDebugF("Field length: %zu", field.size());
        // Lengths are in bytes, so a character that takes two bytes in UTF-8 counts twice.
        total += int32_t(field.size());
    }
    SDLogPPDebugF("Total GeneralTable recordlength: %d of %d", total, kDialogRecordLimit);
    return total;
}

int32_t CPubCaseExportMDB::GetRecordLengthExcess(const std::string& caseFolder, const std::string& caseName)
{
    // Above 0 the row is too long by that much; 0 or less fits. The file name appended here must
    // be the one ExportCase uses, or the two lengths drift apart.
    return GeneralTableRecordLength(caseFolder + "/case.mdb", caseName) - kDialogRecordLimit;
}

// ---------------------------------------------------------------- the case

std::string CPubCaseExportMDB::StoredCaseName() const
{
    std::string name = m_pBundle ? m_pBundle->GetCaseDescriptor().strCaseName : std::string();
    // The cut comes before the dots are stripped, because it can leave a dot at the new end.
    // Without a bundle the name is empty.
    if (name.size() > kMaxStoredText)
        name.resize(kMaxStoredText);
    while (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

std::string CPubCaseExportMDB::Staged(const std::string& path) const
{
    // Turns a final path into its place in the stage folder: "/out/Smith/case.mdb" becomes
    // "/out/.Smith.ab12cd/case.mdb". Until the stage exists the path comes back unchanged. The
    // test compares text alone, so pass paths built from m_caseFolder.
    if (m_stageFolder.empty() || path.compare(0, m_caseFolder.size(), m_caseFolder) != 0)
        return path;
    return m_stageFolder + path.substr(m_caseFolder.size());
}

void CPubCaseExportMDB::ExportCase(const std::string& path)
{
    m_missingVideos.clear();
    m_strProgressTitle = "Initializing";
    m_strProgressStatus = "Creating directories and database";
    m_nPercent = 0;
    ReportProgress(false);

    // The chosen file gives the folder's name: its extension is removed and the database becomes
    // case.mdb inside that folder.
    m_caseFolder = CaseFolderOf(NativePath(StoredPath(path)).native());
    const std::string databasePath = m_caseFolder + "/case.mdb";
    const int32_t length = GeneralTableRecordLength(databasePath, m_pBundle ? m_pBundle->GetCaseDescriptor().strCaseName
                                                                            : std::string());
    // Tested before anything is created, so a path that is too long leaves nothing on the disk.
    // The third test is the stricter one for paths: "/case.mdb" adds 9 bytes to the folder, and
    // this allows for 10.
    if (length > kGeneralRecordLimit || databasePath.size() >= kMaxPath || m_caseFolder.size() + 10 >= kMaxPath) {
        SDLogPPDebugF("MS Access max recordlength (2048) exceeded; attempted length: %d", length);
        THROW_CASE_EXPORT(CCaseExportException::kPathTooLong, databasePath);
    }
    if (m_caseFolder.empty() || MdbFileNameOf(m_caseFolder).empty())
        THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "No case folder in " + path);

    // The stage folder has to exist before Staged is called for the database. Otherwise Staged
    // would return the final path and the database would be written there directly.
    CreateCaseFolders(m_caseFolder);
    CreateDatabase(Staged(databasePath));
    CreateCaseTables();

    m_nPercent += 10;
    ReportProgress(false);
    m_strProgressTitle = "Exporting Bundle";
    m_strProgressStatus = "Populating general table information";
    WriteCaseInfoRow();
    // The row gets the final path, not the staged one, because the paths in it must hold after the
    // case has been moved.
    WriteGeneralRow(databasePath);
    WritePresOrderRow();

    m_nPercent += 10;
    ReportProgress(false);
    m_strProgressStatus = "Writing transcripts";
    WriteTranscripts(m_caseFolder);

    // Three such steps bring the bar to 30 before the exhibits, which share 80 more.
    m_nPercent += 10;
    ReportProgress(false);
    WriteExhibits(m_caseFolder);

    // The database must be complete in the stage folder before PlaceCase moves that folder's
    // content. The other way round, an unfinished file would be moved.
    CloseDatabase(true);
    PlaceCase();
    // Told after the case is in place. A video that was not found does not make the export fail.
    if (!m_missingVideos.empty()) {
        std::string text = "The case was exported without these video files, which could not be found:";
        for (const std::string& video : m_missingVideos)
            text += "\n" + video;
        CaseExportTellUser(text);
    }
}

void CPubCaseExportMDB::CreateCaseFolders(const std::string& caseFolder)
{
    // The case is built in a hidden folder beside the case folder (the
    // same file system, so it moves in place by a rename).
    std::string stage = MdbFolderOf(caseFolder);
    if (stage.empty())
        stage = ".";
    // Cut so that the name stays within a file name's 255 bytes.
    stage += "/." + MdbFileNameOf(caseFolder).substr(0, 200) + ".XXXXXX";
    // Fills in the X characters of the name, so stage holds the real folder name afterwards.
    if (platform::fs::Current().MakeTempFolder(stage) != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO,
                          "Cannot create a folder beside " + caseFolder + ": " + std::strerror(errno));
    // Kept from here on, so that a failure in any later step lets the catch block or the
    // destructor remove the folder.
    m_stageFolder = stage;
    // CaseItems stands before its subfolders in the list, because each call makes one folder below
    // a parent that must already be there.
    for (const char* folder : kCaseFolders) {
        // The length is tested with the final name, while the folder itself is made in the stage.
        CheckPathLength(caseFolder + "/" + folder);
        const std::string below = Staged(caseFolder + "/" + folder);
        std::string made;
        if (!CreateSubfolder(MdbFolderOf(below), MdbFileNameOf(below), made))
            break;
    }
}

void CPubCaseExportMDB::PlaceCase()
{
    platform::fs::FileSystem& fs = platform::fs::Current();
    if (!MdbExists(m_caseFolder)) {
        // Does not replace anything: if something has appeared under this name since the test
        // above, the export fails and leaves it alone.
        if (fs.RenameNoReplace(m_stageFolder.c_str(), m_caseFolder.c_str()) != 0)
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, m_caseFolder + ": " + std::strerror(errno));
        // mkdtemp made it private; a case folder gets a new folder's mode.
        const mode_t files = platform::fs::NewFileMode();
        // Gives execute permission to everyone who may read, which a folder needs to be entered: a
        // file mode of 0644 becomes 0755, and 0640 becomes 0750.
        fs.SetPathMode(m_caseFolder.c_str(), files | ((files & 0444) >> 2));
        // The folder now has its final name, so the clean-up has nothing left to remove.
        m_stageFolder.clear();
        platform::fs::FlushFolderOf(m_caseFolder);
        return;
    }
    if (!MdbIsFolder(m_caseFolder))
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, m_caseFolder + " is a file");
    // An existing case folder keeps what it holds besides the export's
    // files; each of those replaces its namesake whole.
    std::vector<std::string> pending = {""};
    // Walks the stage without recursion. The entries are paths relative to both folders, and the
    // empty one stands for the top.
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        std::vector<std::string> names;
        if (fs.ListFolder((m_stageFolder + relative).c_str(), names) != 0)
            THROW_CASE_EXPORT(CCaseExportException::kFileIO, m_stageFolder + relative + ": " + std::strerror(errno));
        for (const std::string& name : names) {
            const std::string from = m_stageFolder + relative + "/" + name;
            const std::string to = m_caseFolder + relative + "/" + name;
            if (MdbIsFolder(from)) {
                // A folder that is already there is used as it is. If a file has that name, making
                // the folder fails and the export ends with an error.
                if (!MdbIsFolder(to) && fs.MakeFolder(to.c_str(), 0777) != 0)
                    THROW_CASE_EXPORT(CCaseExportException::kFileIO, to + ": " + std::strerror(errno));
                // Added after the target folder exists, so files of the subfolder have a place to
                // go when its turn comes.
                pending.push_back(relative + "/" + name);
            } else if (const int error = platform::fs::MoveFile(from, to); error != 0) {
                THROW_CASE_EXPORT(CCaseExportException::kFileIO, to + ": " + std::strerror(error));
            }
        }
    }
    // The files have been moved out by now, and what is left to remove is the empty folders.
    MdbRemoveTree(m_stageFolder);
    m_stageFolder.clear();
}

void CPubCaseExportMDB::CreateCaseTables()
{
    for (const STableDescription& table : kCaseTables)
        CreateTable(table.name, table.fields);
}

void CPubCaseExportMDB::WriteCaseInfoRow()
{
    InsertRow("CaseInfo", {"CaseName"}, {StoredCaseName()});
}

void CPubCaseExportMDB::WriteGeneralRow(const std::string& databasePath)
{
    std::vector<std::string> columns = {"Creation Date", "CreatedBy", "Version", "CaseName", "File", "LastSize"};
    std::vector<ado::Variant> values = {ado::Variant::Date(COleDateTime::GetCurrentTime().GetDate()),
                                        m_userName,
                                        kVersion,
                                        StoredCaseName(),
                                        databasePath,
                                        int32_t(40960)};
    const std::string folder = MdbFolderOf(databasePath);
    // Adds to both lists in the same step, which keeps columns and values in line for InsertRow.
    for (const SGeneralFolder& entry : kGeneralFolders) {
        columns.push_back(entry.field);
        values.emplace_back(folder + "/" + entry.folder);
    }
    InsertRow("General", columns, values);
}

void CPubCaseExportMDB::WritePresOrderRow()
{
    InsertRow("PresOrder", {"Name", "Order"}, {"Default", int32_t(1)});
}

void CPubCaseExportMDB::WriteTranscripts(const std::string& caseFolder)
{
    CPubBundleTranscriptSet& set = m_pBundle->GetBundleSet();
    for (CPubBundleTranscript record = set.First(); !set.IsEnd(); record = set.Next()) {
        m_strProgressTitle = "Exporting " + record.strName;
        WriteCaseTranscript(caseFolder, record);
    }
}

void CPubCaseExportMDB::WriteCaseTranscript(const std::string&, const CPubBundleTranscript& record)
{
    // Opened before the table is made. A transcript that is damaged raises here and ends the
    // export of the whole case, not just of this transcript.
    CCaseExportSession session(GetTranscriptPath(record));
    CTXFile* transcript = &session.File();
    // Three digits at least: 7 gives "TRAN007" and 1234 gives "TRAN1234". The rows in TRANSCRIPTS
    // and VIDEOS carry this name in TranTable, which is how they lead to the lines.
    const std::string table = CaseExportFormat("TRAN%03d", record.nPID);
    CreateTable(table, kLineTableFields);
    const uint16_t pages = transcript->GetPageCount();
    const uint32_t startPage = pages > 0 ? transcript->GetPageNumber(0) : 1;
    const uint32_t endPage = pages > 0 ? transcript->GetPageNumber(pages - 1u) : 1;
    WriteTranscriptRow(record, table, startPage, endPage);

    // Lines get times only from this transcript's own video.
    m_videoData = std::make_unique<CCaseVideoData>();
    if (record.bIsMediaPresent) {
        ReadVideoData(record, *m_videoData);
        WriteVideoRows(record, table);
        CopyVideoFiles();
    }
    // Comes last because the times are looked up in the video data loaded above. Without media
    // that data is empty and the lines are written without times.
    WriteLineRows(table, *transcript);
}

// Some values are fixed here and not read from the transcript: the names are "UNKNOWN", and the
// lines per page are "25" even where the Info row of a single export would count them.
void CPubCaseExportMDB::WriteTranscriptRow(const CPubBundleTranscript& record, const std::string& table,
                                           uint32_t startPage, uint32_t endPage)
{
    const ado::Variant now = ado::Variant::Date(COleDateTime::GetCurrentTime().GetDate());
    InsertRow("Transcripts",
              {"Group", "ID", "MediaGroup", "PageNum", "SourceID", "AddedBy", "IsRoot", "IsMulti", "NoResize", "Tag",
               "DateAdded", "SegmentInfo", "HasVideo", "Date", "FirstName", "LastName", "StartPage", "EndPage",
               "LinesPerPage", "TranTable", "Complete"},
              {record.strName,
               record.strName,
               record.strName,
               1.0,
               RowCount("Transcripts") + 1,
               m_userName,
               true,
               false,
               false,
               false,
               now,
               kNoSegments,
               record.bIsMediaPresent,
               MdbDateText(record.date),
               "UNKNOWN",
               "UNKNOWN",
               std::to_string(startPage),
               std::to_string(endPage),
               "25",
               table,
               "0"});
}

void CPubCaseExportMDB::WriteVideoRows(const CPubBundleTranscript& record, const std::string& table)
{
    float offset = 0;
    int32_t n = 0;
    for (const auto& video : m_videoData->GetVideos()) {
        // Counts from 1 within the transcript and goes into PageNum, Sequence and the ID, so the
        // second video of "Smith" is "Smith - 2". SourceID in contrast runs on over the videos of
        // all transcripts.
        ++n;
        const float length = float(uint32_t(video->nDuration)) / 1000.0f;
        // The file need not exist for this row: CopyVideoFiles runs later and the row stays if the
        // copy fails. Filepath is the final folder. A length of 12.5 seconds gives the SegmentInfo
        // "0|12.500|0.0+0.0|0".
        InsertRow("Videos",
                  {"Group", "ID", "PageNum", "Sequence", "SourceID", "Filepath", "File", "AddedBy", "IsRoot", "IsMulti",
                   "NoResize", "Tag", "DateAdded", "Length", "SegmentInfo", "TranTable", "Offset", "FileSize"},
                  {record.strName,
                   CaseExportFormat("%s - %d", record.strName.c_str(), n),
                   double(n),
                   n,
                   RowCount("Videos") + 1,
                   m_caseFolder + "/CaseItems/Videos",
                   MdbFileNameOf(video->strSourcePath),
                   m_userName,
                   true,
                   false,
                   false,
                   false,
                   ado::Variant::Date(COleDateTime::GetCurrentTime().GetDate()),
                   double(length),
                   CaseExportFormat("%d|%0.3f|%d.%d+%d.%d|%d", 0, double(length), 0, 0, 0, 0, 0),
                   table,
                   double(offset),
                   "0"});
        // Raised after the insert, so each row holds where its video starts, in seconds from the
        // start of the first one.
        offset += length;
    }
}

void CPubCaseExportMDB::CopyVideoFiles()
{
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    // The folder where the transcript's media were last found, or none.
    const auto rememberedFolder = [](const std::string& transcriptGuid) {
        std::string folder;
        // Without a manager, or when its file does not load, the folder stays empty and this
        // source is passed over.
        CBundleManager* manager = CBundleManager::ExistingInstance();
        XMLDoc locations;
        if (manager == nullptr || !locations.Load(manager->GetWorkingFolder() + "/VideoLocations.xml"))
            return folder;
        for (int i = 0;; ++i) {
            XMLNodePtr node = locations.FindChildElement(locations.GetRootElement(), "VideoLocation", i);
            if (node == nullptr)
                break;
            // The first entry with the transcript's GUID is taken and the search ends there.
            if (locations.GetAttributeValue(node, "GUID") == transcriptGuid) {
                folder = locations.GetElementText(node);
                break;
            }
        }
        // The separators at the end are dropped because the caller puts its own between folder and
        // name.
        while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        return folder;
    };
    for (const auto& video : m_videoData->GetVideos()) {
        const std::string name = MdbFileNameOf(video->strSourcePath);
        // These names stand for no file or for a folder, and joined to the target they would lead
        // out of the Videos folder or to the folder itself. The video is listed as missing
        // instead.
        if (name.empty() || name == "." || name == "..") {
            m_missingVideos.push_back(video->strSourcePath);
            continue;
        }
        const std::string destination = m_caseFolder + "/CaseItems/Videos/" + name;
        // A path that is too long raises and ends the export, unlike a video that is merely not
        // found.
        CheckPathLength(destination);
        const std::string target = Staged(destination);
        // Three places are tried in turn: the stored path, the volume root and the remembered
        // folder. An answer of 0 means copied, and the next video follows at once.
        if (pathfs::ReplaceWithCopy(StoredPath(video->strSourcePath), NativePath::FromNative(target), options) == 0)
            continue;
        // The program's own volume root, where a disc's files were put.
        if (platform::fs::ReplaceWithCopy("/" + name, target, options) == 0)
            continue;
        // Looked up only after the first two places have failed, since it loads the XML file each
        // time.
        const std::string folder = rememberedFolder(video->strTranscriptGuid);
        if (!folder.empty()) {
            const pathfs::FilePath remembered{StoredPath(folder + "\\" + name)};
            struct stat status {};
            if (pathfs::Stat(remembered, &status) == 0 &&
                pathfs::ReplaceWithCopy(remembered, NativePath::FromNative(target), options) == 0)
                continue;
        }
        // Its row stays: the user can put the file in place later.
        SDLogPPWarnF("The video %s could not be copied into the case", video->strSourcePath.c_str());
        m_missingVideos.push_back(video->strSourcePath);
    }
}

void CPubCaseExportMDB::WriteExhibits(const std::string& caseFolder)
{
    CCaseExhibitList exhibits = CollectBundleExhibits();
    // Also keeps the division by the number of exhibits below from meeting zero.
    if (exhibits.empty())
        return;
    // Has to run before the first base name is taken, because the file names and the row IDs are
    // both made from the exhibit's name.
    NameCaseExhibits(exhibits, m_pBundle);
    const int32_t n = int32_t(exhibits.size());
    // A whole-number share: 3 exhibits get 26 each, and with more than 80 the share is 0 and the
    // bar stands still while the status text counts on.
    const int32_t share = 80 / n;
    for (int32_t i = 0; i < n; ++i) {
        CCaseExhibit& exhibit = *exhibits[size_t(i)];
        m_strProgressStatus = CaseExportFormat("Exporting exhibit %d of %d", i + 1, n);
        // A cancel is obeyed here, before the exhibit is begun. The report at the end of the loop
        // is the soft one, which lets the step go on.
        ReportProgress(false);
        // WriteExhibitRows works out the same choice again for the table and the folder. The two
        // conditions must stay alike, or the rows would name a folder the file is not in.
        const bool documents = MdbHasPageImages(exhibit) && !exhibit.bNativeIsPDF;
        const std::string folder = caseFolder + (documents ? "/CaseItems/Documents" : "/CaseItems/Other");
        // Ends the loop but not the export: the database is still closed and the case put in place
        // with the exhibits written so far. The rows are added after the file, so the exhibit that
        // failed has none.
        if (!WriteExhibit(folder, exhibit, share)) {
            // The case keeps what it holds so far; the presentation program
            // opens it without the rest of the exhibits.
            SDLogPPWarnF("The exhibit %s could not be written; the case ends before it", exhibit.auxData.Name.c_str());
            CaseExportTellUser("Failed to export case!");
            break;
        }
        WriteExhibitRows(caseFolder, exhibit);
        // The shares of many exhibits add up past the whole bar.
        m_nPercent = std::min(m_nPercent + share, 100);
        ReportProgress(true);
    }
}

bool CPubCaseExportMDB::WriteExhibit(const std::string& folder, CCaseExhibit& exhibit, int32_t)
{
    const std::string base = MdbBaseName(exhibit);
    const std::string staged = Staged(folder);
    // A name too long for the case's paths is a file that cannot be
    // written, as the copy would find.
    const auto fits = [&](const std::string& name) {
        // Measured with the final folder, since the stage folder's name is longer. A path of
        // exactly 260 bytes passes, in line with CheckPathLength, which refuses from 261.
        if ((folder + "/" + name).size() <= kMaxPath)
            return true;
        SDLogPPWarnF("The path of %s/%s is too long", folder.c_str(), name.c_str());
        return false;
    };
    // Tested before the page images, so an exhibit that has both is written as its PDF. A base
    // name that ends in ".PDF" is kept; any other gets ".pdf" added.
    if (exhibit.bNativeIsPDF) {
        const std::string name = CaseExportIsPdfName(base) ? base : base + ".pdf";
        if (!fits(name))
            return false;
        CPubPEXSaveAs save(exhibit.strPexPath, 1);
        return save.SaveNativePdf(staged + "/" + name);
    }
    if (MdbHasPageImages(exhibit)) {
        if (!fits(base + ".tif"))
            return false;
        return QvImage::CImageManager::SavePEXAs(StoredPath(exhibit.strPexPath), NativePath::FromNative(staged), base, ".tif", nullptr,
                                                 nullptr) == 1;
    }
    if (!fits(base))
        return false;
    // The native file keeps the exhibit's own name, within the folder.
    // The name without its separators, so that the file stays in the folder.
    // A package that does not open keeps its rows: the case is written on,
    // and the file can be put in place later.
    platform::fs::FileReplacement::Options options;
    options.overwriteReadOnly = true;
    // The path stored in the package is ignored, and the file takes the exhibit's name. The last
    // argument makes a package that does not open count as written, so its rows are still added.
    return CaseExportNativeFile(
        exhibit.strPexPath, [&](const std::string&) { return staged + "/" + base; }, options, true);
}

void CPubCaseExportMDB::WriteExhibitRows(const std::string& caseFolder, CCaseExhibit& exhibit)
{
    const std::string base = MdbBaseName(exhibit);
    // The drive letter when there is one: "C:/Cases" gives "C" and any other path gives the empty
    // text. Filepath below holds the rest of the path, without the root.
    const std::string volume = caseFolder.size() >= 2 && caseFolder[1] == ':' ? caseFolder.substr(0, 1) : "";
    const bool documents = MdbHasPageImages(exhibit) && !exhibit.bNativeIsPDF;
    const std::string folder = CaseExportWithoutRoot(caseFolder) + (documents ? "/CaseItems/Documents/" : "/CaseItems/Other/");
    const int32_t pages = int32_t(exhibit.auxData.TotalPages);
    const ado::Variant description =
        exhibit.auxData.Description.empty() ? ado::Variant::Null() : ado::Variant(exhibit.auxData.Description);
    struct stat status {};
    // The size of the exhibit's package, not of the file written into the case. It is Null when
    // the package cannot be examined.
    const ado::Variant fileSize = platform::fs::Current().Stat(exhibit.strPexPath.c_str(), &status) == 0
                                      ? ado::Variant(std::to_string(status.st_size))
                                      : ado::Variant::Null();
    const ado::Variant now = ado::Variant::Date(COleDateTime::GetCurrentTime().GetDate());
    // One list serves both tables, as both have these fields. A column added here must exist in
    // DOCUMENTS and in MISCEX.
    const std::vector<std::string> columns = {"Group",   "ID",     "PageNum",   "SourceID", "Volume",
                                              "Filepath", "File",  "Description", "ExhibitNum", "AddedBy",
                                              "IsRoot",  "IsMulti", "NoResize", "DateAdded", "SegmentInfo",
                                              "Tag",     "FileSize", "StudioType"};
    try {
        if (documents) {
            // One row for each page, all naming the same .tif file. An exhibit "Map" of three
            // pages gets the IDs "Map", "Map-002" and "Map-003", so the unique index accepts them.
            for (int32_t i = 1; i <= pages; ++i)
                InsertRow("Documents", columns,
                          {base, i == 1 ? base : CaseExportFormat("%s-%03d", base.c_str(), i), double(i),
                           RowCount("Documents") + 1, volume, folder, base + ".tif", description,
                           exhibit.auxData.ExhibitNumber, m_userName, true, pages >= 2, false, now, kNoSegments, false,
                           fileSize, ado::Variant::Null()});
        } else {
            // Adds the extension by the same rule as WriteExhibit, so that File names what was
            // written. The ID stays the base name without the added extension.
            const std::string file = exhibit.bNativeIsPDF && !CaseExportIsPdfName(base) ? base + ".pdf" : base;
            InsertRow("MISCEX", columns,
                      {"Other Files", base, 1.0, RowCount("MISCEX") + 1, volume, folder, file, description,
                       exhibit.auxData.ExhibitNumber, m_userName, true, pages >= 2, false, now, kNoSegments, false,
                       fileSize, "OTHER"});
        }
    } catch (const ado::ComError& e) {
        // A second exhibit whose name gives the same base name: its rows
        // are left out and the case goes on.
        if (e.Error() != ado::DB_E_INTEGRITYVIOLATION)
            throw;
        SDLogPPWarnF("The exhibit %s duplicates a document of the case (%d); its rows are left out", base.c_str(),
                     kDuplicateInUniqueIndex);
    }
}

// ---------------------------------------------------------------- the dialog

CDBPathTooLong::CDBPathTooLong(const std::string& basePath, const std::string& caseName, int32_t excess, QWidget*)
    : m_basePath(basePath), m_caseName(caseName), m_excess(excess)
{
    while (!m_basePath.empty() && (m_basePath.back() == '\\' || m_basePath.back() == '/'))
        m_basePath.pop_back();
}

int32_t CDBPathTooLong::CharactersToRemove() const
{
    // Nothing has to go when the length fits, even if the case name ends in dots or blanks.
    if (m_excess <= 0)
        return 0;
    // Rounds up. One character less in the folder shortens the General row by 11, as the folder
    // stands in the database path and in ten folder fields. An excess of 20 needs 2 characters,
    // and 23 needs 3.
    const int32_t k = (m_excess + 10) / 11;
    int32_t t = 0;
    // Dots and blanks at the end of the name are already dropped from the folder by CaseFolderOf,
    // so removing them gains nothing there and they are added on top. With an excess of 20, "Smith
    // Co." gives 2 + 1 = 3.
    for (size_t i = m_caseName.size(); i > 0 && (m_caseName[i - 1] == '.' || m_caseName[i - 1] == ' '); --i)
        ++t;
    return k + t;
}

std::string CDBPathTooLong::GetText() const
{
    std::string text = "The destination path is too long for the Sanction MDB format. ";
    // With no excess the path is too long for another reason than the record, so no number of
    // characters is offered.
    if (m_excess > 0)
        text += CaseExportFormat("It will fit if you remove a total of %d characters from combined length of the case name "
                          "and the base path.",
                          CharactersToRemove());
    return text + "\n\nCase name: " + m_caseName + "\nBase path: " + m_basePath;
}

int CDBPathTooLong::DoModal()
{
    SDLogPPDebug("BOOL CDBPathTooLong::OnInitDialog()");
    if (m_excess > 0) {
        const int32_t k = (m_excess + 10) / 11;
        SDLogPPDebugF("Must remove %d bytes from the General Table record length", m_excess);
        SDLogPPDebugF("Attempt to remove %d chars from %zu-char base path, and %d chars from %zu-char case name", k,
                      m_basePath.size(), CharactersToRemove(), m_caseName.size());
    }
    // Without prompts the text goes to the log. The return value is 1 either way and does not tell
    // whether the user saw it.
    if (ISaveAsPrompts* prompts = GetSaveAsPrompts())
        prompts->ShowMessage(GetText());
    else
        SDLogPPWarnF("%s", GetText().c_str());
    return 1;
}
