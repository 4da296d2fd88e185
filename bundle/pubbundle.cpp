// The open bundle.
#include "bundle/pubbundle.h"

#include "base/sdlogger.h"
#include "bundle/bundleview.h"
#include "base/lascii.h"
#include "platform/fs/fs.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xdirectory.h"
#include "util/xfilesys.h"
#include "util/textutil.h"

#include <unistd.h>

#include <set>
#include <vector>

namespace {

// The folder of a path, through its last separator; empty without one.
std::string FolderWithSeparator(const std::string& path)
{
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where needle stands in text, ASCII case ignored and the two separators
// taken as one; npos when it does not.
size_t FindPathStep(const std::string& text, const std::string& needle)
{
    if (needle.empty() || needle.size() > text.size())
        return std::string::npos;
    for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
        size_t i = 0;
        for (; i < needle.size(); ++i) {
            const char a = text[at + i];
            const char b = needle[i];
            if (IsSeparator(a) && IsSeparator(b))
                continue;
            if (QVFC::AsciiLower(a) != QVFC::AsciiLower(b))
                break;
        }
        if (i == needle.size())
            return at;
    }
    return std::string::npos;
}

// Deletes a file of the bundle; a failure is not reported (the file may
// never have been made).
void DeleteBundleFile(const std::string& path)
{
    if (path.empty())
        return;
    ClearFileAttributes(path);
    (void)pathfs::Remove(StoredPath(path));  // a file left behind is one the bundle no longer names
}

// An ID the DTD accepts: an XML name (ASCII letters, digits, "-", "_" and
// ".", not starting with a digit, "-" or ".").
bool IsUsableId(const std::string& id)
{
    if (id.empty())
        return false;
    for (size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && (i == 0 || !other))
            return false;
    }
    return true;
}

std::string LocatorId(int32_t number) { return "L-" + std::to_string(number); }

CCaseDescriptor ReadCaseDescriptor(const XMLDoc& doc, XMLNodePtr node)
{
    CCaseDescriptor descriptor;
    descriptor.strPlaintiff = doc.GetAttributeValue(node, "Plaintiff");
    descriptor.strDefendant = doc.GetAttributeValue(node, "Defendant");
    descriptor.strCaseName = doc.GetElementText(node);
    descriptor.strNumber = doc.GetAttributeValue(node, "Number");
    descriptor.strType = doc.GetAttributeValue(node, "Type");
    return descriptor;
}

}  // namespace

std::string TranscriptCompanionPath(const std::string& ptxPath, const std::string& id,
                                    const std::string& folder)
{
    if (id.empty())
        return {};
    const std::string step = "\\transcripts\\" + id;
    const size_t at = FindPathStep(ptxPath, step);
    if (at == std::string::npos)
        return {};
    const char sep = ptxPath[at];
    std::string rest = ptxPath.substr(at + step.size());
    if (QVFC::AsciiEndsWithNoCase(rest, ".ptx"))
        rest.replace(rest.size() - 4, 4, ".xml");
    return ptxPath.substr(0, at) + sep + folder + sep + ptxPath.substr(at + step.size() - id.size(), id.size()) +
           rest;
}

// ---------------------------------------------------------------- construction

CPubBundle::CPubBundle()
{
    m_bLoaded = CreateFromTemplate(kNewBundleTemplate, "Bundle");
    if (m_bLoaded)
        SetNewGuid();
    // The template was parsed from a scratch file: the document path stays
    // empty until the bundle manager gives the bundle its folder.
}

CPubBundle::CPubBundle(const std::string& path)
{
    m_bLoaded = Load(path, true);
    if (m_bLoaded)
        LoadFromXML();
}

CPubBundle::~CPubBundle()
{
    if (!m_bDeleteFolder || GetFileName().empty())
        return;
    std::string folder = FolderWithSeparator(GetFileName());
    while (!folder.empty() && IsSeparator(folder.back()))
        folder.pop_back();
    // A document path without a folder (or at the root) names no working
    // folder of ours.
    if (folder.empty())
        return;
    XDirectory directory;
    if (directory.Open(folder, 0))
        directory.Remove(true);
}

std::string CPubBundle::ProducerName() const { return "CPubBundle"; }

bool CPubBundle::IsBundleLoaded() const { return m_bLoaded && GetRootElement() != nullptr; }

// ---------------------------------------------------------------- document

void CPubBundle::LoadFromXML()
{
    if (!m_bLoaded)
        return;
    XMLNodePtr root = GetRootElement();
    XMLNodePtr caseNode = FindChildElement(root, "Case");
    if (XMLNodePtr set = FindChildElement(caseNode, "BundleSet")) {
        for (XMLNodePtr node : SelectNodes(set, "BundleTranscript")) {
            CPubBundleTranscript record(*this, node);
            m_transcripts.emplace(record.strGuid, record);
        }
        for (XMLNodePtr node : SelectNodes(set, "BundlePortableExhibit")) {
            CPubBundleExhibit record(*this, node);
            m_exhibits.emplace(record.strGuid, record);
        }
    }
    // The descriptor directly under the root wins over the one in Case.
    if (XMLNodePtr node = FindChildElement(caseNode, "CaseDescriptor"))
        m_caseDescriptor = ReadCaseDescriptor(*this, node);
    if (XMLNodePtr node = FindChildElement(root, "CaseDescriptor"))
        m_caseDescriptor = ReadCaseDescriptor(*this, node);

    XMLNodePtr rariduvuv = FindChildElement(root, "Rariduvuv");
    if (XMLNodePtr client = FindChildElement(rariduvuv, "Client")) {
        m_publisher = CPubBundlePublisher(*this, rariduvuv);
        m_client = CPubBundleClient(*this, client);
    }
}

bool CPubBundle::MoveDataToXML()
{
    SDLOG_DEBUG("bool CPubBundle::MoveDataToXML()");
    const COleDateTime date = GetDateTime();
    std::string guid = GetGuid();
    if (guid.empty())
        guid = CreateNewGuidString();
    const bool showCoverPage = GetShowCoverPage();
    const int32_t version = GetVersion();

    // Every element is built before the document is touched: a record that
    // cannot be written fails the rebuild instead of going missing from it.
    CBundleXMLElementPtr descriptor = m_caseDescriptor.ToXMLNode();
    CBundleXMLElementPtr publisher = m_publisher.ToXMLNode();
    if (!descriptor || !publisher) {
        SDLOG_ERROR("Unable to build the bundle elements; Failed to save bundle.");
        return false;
    }
    std::vector<CBundleXMLElementPtr> items;
    for (const auto& [key, record] : m_transcripts)
        items.push_back(record.ToXMLNode());
    for (const auto& [key, record] : m_exhibits)
        items.push_back(record.ToXMLNode());
    for (const CBundleXMLElementPtr& item : items) {
        if (!item) {
            SDLOG_ERROR("Unable to build a bundle item element; Failed to save bundle.");
            return false;
        }
    }

    // The first locators are numbered afresh, in document order. Further
    // locators of an exhibit keep their own ID where it is a usable one that
    // nothing else carries; an empty one is dropped (the attribute may be
    // left out), any other gets a number after the first locators', so that
    // every ID of the document is unique.
    int32_t number = 0;
    std::set<std::string> used;
    std::vector<std::pair<CBundleXMLDoc*, XMLNodePtr>> renumber;
    for (const CBundleXMLElementPtr& item : items) {
        CBundleXMLDoc& doc = item->GetDocument();
        if (XMLNodePtr locator = doc.FindChildElement(item->GetNode(), "Locator")) {
            doc.PutAttributeValue(locator, "ID", LocatorId(++number));
            used.insert(LocatorId(number));
        }
    }
    for (const CBundleXMLElementPtr& item : items) {
        CBundleXMLDoc& doc = item->GetDocument();
        const XMLNodeList locators = doc.SelectNodes(item->GetNode(), "Locator");
        for (size_t i = 1; i < locators.size(); ++i) {
            const std::string id = doc.GetAttributeValue(locators[i], "ID");
            if (id.empty()) {
                for (XMLNodePtr attribute : doc.SelectNodes(locators[i], "@ID"))
                    doc.RemoveNode(attribute);
            } else if (!IsUsableId(id) || !used.insert(id).second) {
                renumber.emplace_back(&doc, locators[i]);
            }
        }
    }
    for (auto& [doc, locator] : renumber) {
        while (!used.insert(LocatorId(++number)).second) {
        }
        doc->PutAttributeValue(locator, "ID", LocatorId(number));
    }

    if (!CreateFromTemplate(kRebuildBundleTemplate, "Bundle")) {
        SDLOG_ERROR("Unable to CreateFromString(); Failed to save bundle.");
        return false;
    }
    SetDateTime(date);
    XMLNodePtr root = GetRootElement();
    PutAttributeValue(root, "GUID", guid);
    PutAttributeValue(root, "ShowCoverPage", showCoverPage ? "TRUE" : "FALSE");
    PutAttributeValue(root, "Version", std::to_string(version));

    if (!AppendCopy(root, descriptor->GetNode()))
        return false;
    XMLNodePtr set = FindChildElement(FindChildElement(root, "Case"), "BundleSet");
    if (!set)
        return false;
    for (const CBundleXMLElementPtr& item : items) {
        if (!AppendCopy(set, item->GetNode()))
            return false;
    }
    XMLNodePtr rariduvuv = AppendCopy(root, publisher->GetNode());
    XMLNodePtr client = FindChildElement(rariduvuv, "Client");
    if (!client)
        return false;
    SetNodeText(client, m_client.strClientName);
    PutAttributeValue(client, "Reference", m_client.strReference);
    return true;
}

bool CPubBundle::SaveXML()
{
    if (!m_bLoaded)
        return false;
    if (!MoveDataToXML()) {
        SDLOG_ERROR("CPubBundle::SaveXML - MoveDataToXML Failed");
        return false;
    }
    GetGuid();
    if (GetFileName().empty())
        return false;
    // The document path names bundle.xml itself: the save goes there
    // (beside it and renamed over it), never to a second spelling of it.
    if (!Save()) {
        SDLOG_ERROR("CPubBundle::SaveXML - unable to write " + GetFileName());
        return false;
    }
    return true;
}

bool CPubBundle::SetDocumentPath(const std::string& path)
{
    if (!m_bLoaded || path.empty() || !MoveDataToXML())
        return false;
    return SaveAs(path);
}

// ---------------------------------------------------------------- records

bool CPubBundle::GetTranscript(const CContentId& id, CPubBundleTranscript& record) const
{
    auto it = m_transcripts.find(id.GetIdText());
    if (it == m_transcripts.end())
        return false;
    record = it->second;
    return true;
}

bool CPubBundle::GetExhibit(const CContentId& id, CPubBundleExhibit& record) const
{
    auto it = m_exhibits.find(id.GetIdText());
    if (it == m_exhibits.end())
        return false;
    record = it->second;
    return true;
}

template <class Undo>
bool CPubBundle::Commit(bool wasModified, Undo undo)
{
    m_bModified = true;
    if (SaveXML())
        return true;
    undo();
    m_bModified = wasModified;
    // The document held the change: it is rebuilt from the records as they
    // are again, so that its counts and IDs agree with them.
    MoveDataToXML();
    return false;
}

void CPubBundle::FireTranscriptEvent(int32_t code, const CPubBundleTranscript& record)
{
    CPubBundleEvent event(BundleEvent::kSourceBundle, code);
    event.SetTranscript(record);
    Fire(&event);
}

bool CPubBundle::AddTranscript(CPubBundleTranscript& record)
{
    if (GetFileName().empty() || m_transcripts.count(record.strGuid) != 0)
        return false;
    const int32_t givenPid = record.nPID;
    if (record.nPID == 0) {
        // -1 is the unassigned number of a new record: counted, it would
        // make every later number wrap round to 0.
        uint32_t largest = 0;
        for (const auto& [key, stored] : m_transcripts) {
            const uint32_t pid = static_cast<uint32_t>(stored.nPID);
            if (stored.nPID != -1 && pid > largest)
                largest = pid;
        }
        record.nPID = static_cast<int32_t>(largest + 1);
    }
    const std::string key = record.strGuid;
    m_transcripts.emplace(key, record);
    if (!Commit(m_bModified, [&] { m_transcripts.erase(key); })) {
        record.nPID = givenPid;
        return false;
    }
    FireTranscriptEvent(BundleEvent::kTranscriptAdded, m_transcripts.at(key));
    return true;
}

bool CPubBundle::UpdateTranscript(const CPubBundleTranscript& record)
{
    auto it = m_transcripts.find(record.strGuid);
    if (it == m_transcripts.end())
        return false;
    const CPubBundleTranscript before = it->second;
    it->second = record;
    const std::string key = record.strGuid;
    // Put back by copy construction: assignment would merge the history.
    if (!Commit(m_bModified, [&] {
            m_transcripts.erase(key);
            m_transcripts.emplace(key, before);
        }))
        return false;
    FireTranscriptEvent(BundleEvent::kTranscriptChanged, m_transcripts.at(key));
    return true;
}

bool CPubBundle::RemoveTranscript(const CContentId& id)
{
    auto it = m_transcripts.find(id.GetIdText());
    if (it == m_transcripts.end())
        return false;
    const CPubBundleTranscript record = it->second;
    m_transcripts.erase(it);
    // bundle.xml first: files are deleted only once it no longer names
    // them.
    if (!Commit(m_bModified, [&] { m_transcripts.emplace(record.strGuid, record); }))
        return false;

    {
        CItemCloser closer;
        closer.Close(record.strGuid);
    }
    FireTranscriptEvent(BundleEvent::kTranscriptRemoved, record);

    const std::string ptx = TranscriptFileInside(record);
    if (ptx.empty())
        return true;
    DeleteBundleFile(ptx);
    DeleteBundleFile(TranscriptCompanionPath(ptx, id.GetIdText(), "Links"));
    DeleteBundleFile(TranscriptCompanionPath(ptx, id.GetIdText(), "Video"));
    return true;
}

bool CPubBundle::SetTranscriptMediaPresent(const CContentId& id)
{
    auto it = m_transcripts.find(id.GetIdText());
    if (it == m_transcripts.end())
        return false;
    const bool before = it->second.bIsMediaPresent;
    it->second.bIsMediaPresent = true;
    const std::string key = it->first;
    if (!Commit(m_bModified, [&] { m_transcripts.at(key).bIsMediaPresent = before; }))
        return false;
    FireTranscriptEvent(BundleEvent::kTranscriptChanged, m_transcripts.at(key));
    return true;
}

bool CPubBundle::RemoveTranscriptVideo(const CContentId& id)
{
    auto it = m_transcripts.find(id.GetIdText());
    if (it == m_transcripts.end())
        return false;
    CPubBundleTranscript copy = it->second;
    copy.bIsMediaPresent = false;
    // The record first: the video document goes only once bundle.xml no
    // longer says the transcript has media.
    if (!UpdateTranscript(copy))
        return false;
    const std::string ptx = TranscriptFileInside(copy);
    if (!ptx.empty())
        DeleteBundleFile(TranscriptCompanionPath(ptx, id.GetIdText(), "Video"));
    return true;
}

bool CPubBundle::AddExhibit(const CPubBundleExhibit& record)
{
    if (GetFileName().empty() || m_exhibits.count(record.strGuid) != 0)
        return false;
    const std::string key = record.strGuid;
    auto it = m_exhibits.emplace(key, record).first;
    if (!it->second.locators.empty())
        it->second.locators.begin()->second.strId = LocatorId(NextLocatorId());
    if (!Commit(m_bModified, [&] { m_exhibits.erase(key); }))
        return false;
    return true;
}

bool CPubBundle::UpdateExhibit(const CPubBundleExhibit& record)
{
    auto it = m_exhibits.find(record.strGuid);
    if (it == m_exhibits.end())
        return false;
    const CPubBundleExhibit before = it->second;
    it->second = record;
    const std::string key = record.strGuid;
    return Commit(m_bModified, [&] {
        m_exhibits.erase(key);
        m_exhibits.emplace(key, before);
    });
}

bool CPubBundle::RemoveExhibit(const CContentId& id)
{
    auto it = m_exhibits.find(id.GetIdText());
    if (it == m_exhibits.end())
        return false;
    const CPubBundleExhibit record = it->second;
    m_exhibits.erase(it);
    return Commit(m_bModified, [&] { m_exhibits.emplace(record.strGuid, record); });
}

bool CPubBundle::SetCaseDescriptor(const CCaseDescriptor& descriptor)
{
    m_caseDescriptor = descriptor;
    m_bModified = true;
    return true;
}

bool CPubBundle::SetClient(const CPubBundleClient& client)
{
    m_client = client;
    m_bModified = true;
    return true;
}

bool CPubBundle::SetPublisher(const CPubBundlePublisher& publisher, bool markModified)
{
    m_publisher = publisher;
    if (markModified)
        m_bModified = true;
    return true;
}

// ---------------------------------------------------------------- files

bool CPubBundle::IsInsideBundleFolder(const std::string& path) const
{
    std::string folder = NativePath(StoredPath(FolderWithSeparator(GetFileName()))).native();
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        return false;
    const std::string native = NativePath(StoredPath(path)).native();
    if (native.size() <= folder.size() + 1 || native.compare(0, folder.size(), folder) != 0 ||
        native[folder.size()] != '/')
        return false;
    return IsRelativePathInside(native.substr(folder.size() + 1));
}

std::string CPubBundle::TranscriptFileInside(const CPubBundleTranscript& record) const
{
    // Stored paths come from the document: a removal deletes nothing
    // outside the bundle's own folder, whatever the path says.
    const std::string path = ResolveBundlePath(record.strPath, record.strPathType, this);
    if (path.empty() || AsciiEqualNoCase(record.strPathType, "URL") || !IsInsideBundleFolder(path)) {
        if (!path.empty())
            SDLOG_WARN("Transcript file outside the bundle folder left in place: " + path);
        return {};
    }
    return path;
}
