/*
 * Brings one unpacked exchange package into the open bundle, or updates a transcript there, as a
 * set of callbacks to the import run in CBundleDataUtil. ImportBundle and UpdateBundle first go
 * through Prepare, which counts the work, reads the transcript's header and fills
 * m_exhibitEntries, the map the later phases share. OnEntry adds reference texts to that map while
 * the exhibit list is parsed. During AddExhibits, Consume replaces an entry's id with that of the
 * document just added. AddLinks searches the transcript with those references and ids, so it needs
 * AddExhibits to have finished.
 */
#include "bundlebuild/qefimporter.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/bundlerecords.h"
#include "bundle/bundleview.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/multierrmgr.h"
#include "bundlebuild/pubtxinfo.h"
#include "contentwizard/dataimportdata.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"
#include "transcript/txxml.h"
#include "transcript/videosync.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/transcripttext.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace {

constexpr char kQefCaption[] = "Importing QEF";
// Weight of the link search in the progress total: 100 pages and 4 exhibits give 100 * 4 * 25 =
// 10000 units.
constexpr int32_t kLinkUnitsPerPageAndExhibit = 25;

// True for a regular file only; an empty path, a folder or a path that cannot be examined gives
// false.
bool QefFileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && pathfs::Stat(StoredPath(path), &st) == 0 && S_ISREG(st.st_mode);
}

// The format must hold exactly one %s. The result is cut to 1023 characters, so a very long title
// shortens the message.
std::string QefText(const char* format, const std::string& value)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, value.c_str());
    return buffer;
}

// Changes A to Z only, so bytes above 127 in Windows-1252 texts stay as they are and the result
// does not depend on the locale.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The part of a path after its last separator.
size_t NameStart(const std::string& path)
{
    // A path without a separator is all name (0); one that ends in a separator has an empty name.
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? 0 : sep + 1;
}

std::string WithoutExtension(const std::string& path)
{
    // A dot in a folder name does not count: "pkg.v2/exhibit" comes back whole, while
    // "pkg.v2/ex.1.tif" becomes "pkg.v2/ex.1".
    const size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < NameStart(path) ? path : path.substr(0, dot);
}

}  // namespace

bool ConvertVidFile(const std::string& vidPath, const CContentId& id)
{
    // The file is opened here only to learn whether it can be read. It is closed again before the
    // export, which gets the path and not this object.
    pqvc::CVidFile video;
    if (!video.Open(vidPath))
        return false;
    video.Close();
    return ExportTranscriptVideoXml(vidPath, id.GetIdText());
}

CQefImporter::CQefImporter(QWidget* parent)
    : CBundleDataUtil(false, parent), m_transcriptInfo(std::make_unique<cui::CPubTranscriptInfo>())
{
    // The same type and code that Consume tests for; a change here has to be made there too.
    Subscribe(BundleEvent::kSourceDocuments, BundleEvent::kDocExhibitAdded);
}

// The consumer's destructor takes the subscription away.
CQefImporter::~CQefImporter() = default;

std::string CQefImporter::EntryKey(const std::string& path)
{
    // "Pkg/EX1.TIF" and "pkg/ex1.jpg" both give "pkg/ex1". Separators are kept as written, which
    // is why OnEntry compares keys with its own sameKey.
    return AsciiLower(WithoutExtension(path));
}

bool CQefImporter::InsidePackage(const std::string& path) const
{
    // m_packageFolder ends in its separator, so "/tmp/pkg2/a.tif" does not pass for a file in
    // "/tmp/pkg/". The prefix is compared with regard to case. With an empty folder, or for the
    // folder itself, the answer is false.
    if (m_packageFolder.empty() || path.size() <= m_packageFolder.size() ||
        path.compare(0, m_packageFolder.size(), m_packageFolder) != 0)
        return false;
    return IsRelativePathInside(path.substr(m_packageFolder.size()));
}

bool CQefImporter::Prepare(CTxImportDataList& items, bool updating)
{
    // Record 0 is the package and record 1 the transcript; both are indexed below without a
    // further test.
    if (items.size() < 2) {
        SDLOG_WARN("An exchange package import needs the package's and the transcript's records");
        return false;
    }
    // Only the address is kept, and GetTranscript reads through it later, so the caller's list
    // must outlive the run.
    CBundleDataUtil::m_items = &items;
    const uint32_t flags = Flags();
    const bool apply = (flags & kImportRunApplyOptions) != 0;
    // The option bits count only when kImportRunApplyOptions is set. Without it the transcript is
    // imported whatever kImportRunTranscripts says.
    m_transcriptCount = apply && (flags & kImportRunTranscripts) == 0 ? 0 : 1;
    m_exhibitCount = 0;
    m_videoCount = 0;
    // Exhibit records are summed, but video is a yes or no: two video records still give 1.
    for (const CTxImportData& item : items) {
        if (item.nKind == kTxSourcePackageExhibit)
            ++m_exhibitCount;
        else if (item.nKind == kTxSourcePackageVideo)
            m_videoCount = 1;
    }

    // "/tmp/q/package.ptx" gives the folder "/tmp/q/". The separator stays on, because file names
    // are appended directly and InsidePackage relies on it.
    const std::string& output = items[0].strOutputPath;
    m_packageFolder = output.substr(0, NameStart(output));
    const std::string& source = items[0].strSourcePath;
    m_packageName = WithoutExtension(source.substr(NameStart(source)));
    // Starts afresh, so that a second run does not keep the first one's exhibits. The braces below
    // fill title, filePath, contentId and references in the order in which CQefExhibitEntry
    // declares them.
    m_exhibitEntries.clear();
    for (const auto& [key, exhibit] : items[1].exhibits)
        m_exhibitEntries[key] = {exhibit.strFileName, exhibit.strPath, exhibit.strThird, exhibit.names};
    SDLogPPDebugF("*  CQEFImporter::ImportQef ( ) - %s", m_packageName.c_str());
    SDLogPPDebugF("*  CQEFImporter::ImportQef ( ) - %d exhibits", static_cast<int>(m_exhibitEntries.size()));
    m_exhibitEntryCount = static_cast<int32_t>(m_exhibitEntries.size());

    CTXAuxData aux;
    bool read = false;
    {
        // The reader lives only in this block, so the transcript is not held open through the rest
        // of the run. The page count is taken here because GetTotalUnits needs it later.
        const OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn,
                                              items[1].strOutputPath);
        if (reader.File() == nullptr)
            ThrowSDExceptionFn(kSDErrorGeneral, "Unable to open transcript", "QefImporter", __FILE__, __LINE__);
        read = reader.ReadHeader(aux);
        m_pageCount = read ? reader.File()->GetPageCount() : 0;
    }
    if (!read)
        ThrowSDExceptionFn(kSDErrorGeneral, "Unable to read AuxData", "QefImporter", __FILE__, __LINE__);
    m_transcriptInfo->SetFromAuxData(aux);
    // This text becomes the bundle record's GUID and the name of the .ptx file in GetTranscript,
    // and the id AddVideo and AddLinks look up, so it is put in one form before they use it.
    m_transcriptInfo->SetGuid(AsciiLower(m_transcriptInfo->GetGuid()));

    // With exhibits left out, an import also drops the link units and skips the exhibit list. An
    // update goes on to read the list, since its links can point to documents the bundle already
    // holds.
    if (apply && (flags & kImportRunExhibits) == 0) {
        m_exhibitCount = 0;
        if (!updating) {
            SDLOG_WARN("*  CQEFImporter::ImportQef ( ) options say not importing exhibits by.");
            m_exhibitEntryCount = 0;
            return true;
        }
    }
    ReadExhibitList();
    return true;
}

void CQefImporter::ReadExhibitList()
{
    // The list is optional. Without it the entries keep the references that came with the import
    // record.
    const std::string list = m_packageFolder + "transcript.exh";
    if (!QefFileExists(list))
        return;
    SetPackageFolder(m_packageFolder);
    // A parse that stops early is only logged; references OnEntry has already added stay in the
    // map.
    const int status = Parse(list);
    if (status != 0)
        SDLogPPWarnF("The exhibit list %s was not read to its end (%d)", list.c_str(), status);
}

int CQefImporter::OnEntry()
{
    // The list writes paths with either separator, relative to the package.
    const auto sameKey = [](const std::string& a, const std::string& b) {
        // Compares two keys with "\" and "/" taken as equal, so "exhibits\ex1" from the list finds
        // the entry "exhibits/ex1". A plain map lookup would miss it, hence the linear search
        // below.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const char x = a[i] == '\\' ? '/' : a[i];
            const char y = b[i] == '\\' ? '/' : b[i];
            if (x != y)
                return false;
        }
        return true;
    };
    auto found = m_exhibitEntries.end();
    // The path as written in the list is tried first; the full path is used only when that finds
    // no entry.
    for (const std::string& path : {GetWrittenFile(), GetFullPath()}) {
        if (path.empty() || found != m_exhibitEntries.end())
            continue;
        const std::string key = EntryKey(path);
        found = std::find_if(m_exhibitEntries.begin(), m_exhibitEntries.end(),
                             [&](const auto& entry) { return sameKey(entry.first, key); });
    }
    // A record without a matching entry or without a reference is passed over with the same 0 as
    // one that was added.
    if (found == m_exhibitEntries.end() || GetReference().empty())
        return 0;
    std::vector<std::string>& references = found->second.references;
    // "EX 5" after "Ex 5" is not added again; a repeat would only search the transcript twice for
    // the same phrase.
    const bool known = std::any_of(references.begin(), references.end(), [&](const std::string& r) {
        return QVFC::AsciiEqualNoCase(r, GetReference());
    });
    if (!known) {
        references.push_back(GetReference());
        SDLogPPDebugF("*  CQEFImporter Adding %s to links for %s", GetReference().c_str(), GetWrittenFile().c_str());
    }
    return 0;
}

void CQefImporter::Consume(CDrxEvent* event)
{
    // m_currentEntry may be followed only while m_hasCurrentEntry is set, which AddExhibits does
    // just around its call to Import. Documents added at other times are ignored.
    if (!m_hasCurrentEntry || event == nullptr || event->GetType() != BundleEvent::kSourceDocuments ||
        event->GetCode() != BundleEvent::kDocExhibitAdded)
        return;
    if (auto* added = dynamic_cast<CPubBundleDocumentEvent*>(event))
        m_currentEntry->second.contentId = added->GetContentId().GetIdText();
}

bool CQefImporter::ImportBundle(CTxImportDataList& items, const std::string& caption)
{
    SDLOG_DEBUG("bool CQefImporter::ImportBundle(CTxImportDataList&, const std::string&)");
    // Prepare has to come first, because the counts it sets are what GetTotalUnits turns into the
    // length of the progress bar.
    if (!Prepare(items, false))
        return false;
    return CBundleDataUtil::ImportBundle(items, caption.empty() ? kQefCaption : caption);
}

bool CQefImporter::UpdateBundle(CTxImportDataList& items, const CContentId& updateId, const std::string& caption)
{
    SDLOG_DEBUG("bool CQefImporter::UpdateBundle(CTxImportDataList&, const CContentId&, const std::string&)");
    // Kept for AddLinks, which falls back to this transcript when the package's own is not in the
    // bundle.
    m_updateId = updateId;
    if (!Prepare(items, true))
        return false;
    return CBundleDataUtil::UpdateBundle(items, updateId, caption);
}

int32_t CQefImporter::GetTotalUnits()
{
    // Slot 0 is the links' share, which AddLinks divides among the entries; slots 1 to 3 are
    // exhibits, video and transcript. A phase with a count of 0 adds nothing to the total.
    m_phaseUnits[0] = m_pageCount * m_exhibitEntryCount * kLinkUnitsPerPageAndExhibit;
    m_phaseUnits[1] = GetExhibitUnits() * m_exhibitCount;
    m_phaseUnits[2] = GetTranscriptUnits() * m_videoCount;
    m_phaseUnits[3] = GetTranscriptUnits() * m_transcriptCount;
    return m_phaseUnits[0] + m_phaseUnits[1] + m_phaseUnits[2] + m_phaseUnits[3] + 4 * GetFileStepUnits();
}

// A package has one transcript, so the index is not looked at.
bool CQefImporter::GetTranscript(int32_t, CPubBundleTranscript& record, std::string& sourcePath)
{
    if (CBundleDataUtil::m_items == nullptr || CBundleDataUtil::m_items->size() < 2)
        return false;
    sourcePath = (*CBundleDataUtil::m_items)[1].strOutputPath;
    // Must run before the lines below: it fills strGuid, from which the id and the path are made,
    // and it writes the media flag, which is then set from the package's video count. The last
    // argument makes the bundle append the record.
    m_transcriptInfo->CopyToBundleRecord(record, false, true);
    m_currentId = CContentId(BundleEvent::kDataTypeTranscript, record.strGuid);
    record.strPath = ".\\Transcripts\\" + record.strGuid + ".ptx";
    record.strPathType = "RELATIVE";
    record.bIsMediaPresent = m_videoCount != 0;
    return true;
}

bool CQefImporter::AddExhibits()
{
    SDLOG_DEBUG("bool CQefImporter::AddExhibits()");
    // Exhibits the options leave out are not brought in.
    if ((Flags() & kImportRunApplyOptions) != 0 && (Flags() & kImportRunExhibits) == 0)
        return true;
    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager != nullptr ? manager->GetCurrentBundle() : nullptr;
    cui::CPubDocController* controller = cui::CPubDocController::GetInstance();
    for (auto it = m_exhibitEntries.begin(); it != m_exhibitEntries.end(); ++it) {
        CQefExhibitEntry& entry = it->second;
        // Progress is reported before m_cancelled is read, so a cancel noticed during Update stops
        // the run before this exhibit is touched.
        Update(GetExhibitUnits(), entry.title, "Importing exhibits...");
        SDLogPPDebugF("AddExhibits(): %s", entry.title.c_str());
        if (m_cancelled)
            return OnCancel();
        // An entry titled as a .vid file takes its progress share but is not added as a document;
        // the package's video is AddVideo's task.
        if (entry.title.find(".vid") != std::string::npos)
            continue;

        std::string replacedId;
        CPubBundleExhibit existing;
        if (bundle != nullptr && IsImportGuidText(entry.contentId) &&
            bundle->GetExhibit(CContentId(0, entry.contentId), existing)) {
            const std::string existingFile = manager->GetExhibitsFolder() + entry.contentId + ".pex";
            const int answer = ConfirmReplace(entry.title, entry.filePath, existingFile);
            // After "no" the entry keeps its id, so AddLinks still links the transcript to the
            // document already in the bundle.
            if (answer == kReplaceNo) {
                m_skippedIds.insert(entry.contentId);
                continue;
            }
            if (answer == kReplaceCancel) {
                CancelRun();
                return false;
            }
            // The old id is set aside because Consume overwrites entry.contentId during the
            // import.
            replacedId = entry.contentId;
        }
        if (!InsidePackage(entry.filePath) || controller == nullptr) {
            SDLOG_WARN("Exhibit file outside the package: " + entry.filePath);
            AddError(QefText("Error importing exhibit %s", entry.title));
            continue;
        }

        CDataImportData item;
        item.AddFileName(entry.filePath);
        item.SetTitle(entry.title, false);
        CMultiErrMgr errors;
        int32_t newId = 0;
        // Set immediately before Import, so that the event for the new document finds its entry.
        m_currentEntry = it;
        m_hasCurrentEntry = true;
        bool imported = false;
        try {
            imported = controller->Import(item, newId, errors, this, false);
        } catch (CSDException* caught) {
            ReportSDException(TakeException(caught).release(), m_parent, true);
        } catch (...) {
            ReportUnknownException(m_parent);
        }
        // Cleared after the catch blocks, so it is reset even when Import throws.
        m_hasCurrentEntry = false;
        std::vector<std::string> messages;
        errors.GetMessages(messages);
        for (const std::string& message : messages)
            AddError(message);
        // A failure that brought no message of its own still gets one; the loop then goes on to
        // the next exhibit.
        if (!imported && messages.empty())
            AddError(QefText("Error importing exhibit %s", entry.title));
        // The new document takes the old one's place only once it is in
        // the bundle.
        if (imported && !replacedId.empty() && entry.contentId != replacedId &&
            bundle->GetExhibit(CContentId(0, entry.contentId), existing)) {
            try {
                controller->Delete(CContentId(0, replacedId), 1);
            } catch (CSDException* caught) {
                const auto e = TakeException(caught);
                SDLOG_WARN("The replaced document " + replacedId + " stays: " + e->GetError());
            }
        }
    }
    return true;
}

bool CQefImporter::AddVideo()
{
    SDLOG_DEBUG("bool CQefImporter::AddVideo()");
    if (m_videoCount == 0)
        return true;
    Update(GetTranscriptUnits(), m_transcriptInfo->GetTitle(), "Importing video information...");
    if (m_cancelled)
        return OnCancel();
    const std::string vid = m_packageFolder + "transcript.vid";
    const CContentId id(BundleEvent::kDataTypeTranscript, m_transcriptInfo->GetGuid());
    // The conversion is tried only when the file is there; a missing and an unreadable video take
    // the same way below.
    const bool converted = QefFileExists(vid) && ConvertVidFile(vid, id);
    if (converted)
        return true;
    // A transcript whose video could not be read does not claim media.
    CBundleManager* manager = CBundleManager::GetInstance();
    // Only when the bundle has no video document for this transcript. One left from an earlier
    // import stays, and the transcript keeps its claim to media.
    if (manager != nullptr && !QefFileExists(manager->GetTranscriptVideoPath(id)))
        if (CPubBundle* bundle = manager->GetCurrentBundle())
            bundle->RemoveTranscriptVideo(id);
    // The links do not depend on the video: the run goes on to them, and the
    // missing video is told with the other problems.
    SDLogPPWarnF("No video imported from %s", vid.c_str());
    AddError(QefText("Error importing video for %s", m_transcriptInfo->GetTitle()));
    return true;
}

bool CQefImporter::AddLinks()
{
    SDLOG_DEBUG("bool CQefImporter::AddLinks()");
    CTranscriptLinks links;
    // With 10000 link units and 4 entries this is 2500 for each. The count is 0 when an import
    // leaves exhibits out, which the test guards against in the division.
    const int32_t perExhibit = m_exhibitEntryCount != 0 ? m_phaseUnits[0] / m_exhibitEntryCount : 0;

    CBundleManager* manager = CBundleManager::GetInstance();
    CPubBundle* bundle = manager != nullptr ? manager->GetCurrentBundle() : nullptr;
    CContentId id(BundleEvent::kDataTypeTranscript, m_transcriptInfo->GetGuid());
    OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::ProgramOrOwn);
    CTXFile* file = manager != nullptr ? reader.Open(manager->GetTranscriptFilePath(id)) : nullptr;
    // When the transcript itself was not imported, the package's GUID may name no file in the
    // bundle. The id is switched along with the file, so that the links are saved under the
    // transcript that was searched.
    if (file == nullptr && (Flags() & kImportRunTranscripts) == 0 && manager != nullptr) {
        id = m_updateId;
        file = reader.Open(manager->GetTranscriptFilePath(id));
    }
    if (file == nullptr || bundle == nullptr)
        ThrowSDExceptionFn(kSDErrorGeneral, "Unable to open transcript", "QefImporter", __FILE__, __LINE__);

    bool cancelled = false;
    {
        // The text source reads from the open file, so the block ends its life before
        // reader.Close() below.
        CTXFileTextSource text(*file);
        for (const auto& [key, entry] : m_exhibitEntries) {
            // Links only to documents the bundle holds.
            CPubBundleExhibit exhibit;
            const bool inBundle = IsImportGuidText(entry.contentId) &&
                                  bundle->GetExhibit(CContentId(0, entry.contentId), exhibit);
            std::vector<TranscriptTextRange> ranges;
            // 2500 units over 3 references are 833 for each; the remainder is not shown on the
            // bar.
            const int32_t step =
                entry.references.empty() ? 0 : perExhibit / static_cast<int32_t>(entry.references.size());
            for (const std::string& reference : entry.references) {
                // For an exhibit missing from the bundle nothing is searched and ranges stays
                // empty, but the bar still moves.
                if (inBundle)
                    FindPhraseInTranscript(WithoutExtension(reference).c_str(), &text, ranges, true, nullptr);
                Update(step, entry.title, "Importing exhibit links...");
                if (m_cancelled) {
                    cancelled = true;
                    break;
                }
            }
            // An exhibit without references still takes its share of the bar.
            if (entry.references.empty()) {
                Update(perExhibit, entry.title, "Importing exhibit links...");
                cancelled = m_cancelled;
            }
            if (cancelled)
                break;
            // A range inside another of the same exhibit is one mention.
            for (size_t i = 0; i < ranges.size(); ++i) {
                // Of 10-20 and 12-15 only 10-20 is kept. Two equal ranges would each lie inside
                // the other, so the address decides and the first one stays.
                const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const TranscriptTextRange& other) {
                    return &other != &ranges[i] && other.start <= ranges[i].start && ranges[i].end <= other.end &&
                           !(other == ranges[i] && &other > &ranges[i]);
                });
                if (inside)
                    continue;
                CTranscriptLink link;
                link.SetExhibitId(entry.contentId);
                link.SetAction("Referenced");
                link.SetStartPoint(CTranscriptPoint(ranges[i].start));
                link.SetEndPoint(CTranscriptPoint(ranges[i].end));
                links.AddLink(link);
            }
        }
    }
    reader.Close();
    if (cancelled)
        return OnCancel();

    links.SetGuid(id.GetIdText());
    CTranscriptLinkList list;
    list.AddLinks(links);
    const std::string path = manager->GetLinksFolder() + id.GetIdText() + ".xml";
    // The id becomes a file name, so a text that is not a GUID is refused before anything is
    // written. A failure is reported as an error and does not stop the run.
    if (!IsImportGuidText(id.GetIdText()) || !list.SaveAs(path)) {
        AddError(QefText("Error importing links for %s", m_transcriptInfo->GetTitle()));
        return true;
    }
    return true;
}
