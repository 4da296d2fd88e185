// The Summation folder package: CPubCaseExportSBF.
#include "bundlebuild/exports/caseexportsbf.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "base/sdlogger.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/exports/caseexhibitname.h"
#include "bundlebuild/exports/casevideo.h"
#include "base/lfiletest.h"
#include "image/imagemanager.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/xmldoc.h"
#include "foundation/lxmlescape.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

constexpr const char* kBreadcrumbKey = "Software\\Sandorian\\Sandorian Viewer\\Support";
constexpr const char* kBreadcrumbValue = "SBFExportExhibit";
constexpr const char* kTempExtensions = "txt|xml|svi|tif|ptx";

// A text whose lines end in line feeds, as a text stream writes it: every
// line feed with a carriage return before it.
std::string SbfWithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

void SbfRightTrim(std::string& text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
}

// Writes a file of the export's temporary folder; a failure ends the
// export, since the package would lack it.
void SbfWriteWorkFile(const std::string& path, const std::string& text)
{
    platform::fs::FileReplacement::Options options;
    options.scratch = true;
    if (const int error = pathfs::ReplaceFileContents(StoredPath(path), text.data(), text.size(), options);
        error != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, path + ": " + std::strerror(error));
}

std::string SbfFileNameOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The folder of a stored path without its root (drive or share) and
// without the file name.
std::string SbfSubfolderOf(const std::string& path)
{
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : CaseExportWithoutRoot(path.substr(0, cut));
}

void SbfLeaveBreadcrumb(const std::string& exhibitName)
{
    using namespace platform::registry;
    HKEY key = nullptr;
    if (CreateKey(HKEY_CURRENT_USER, kBreadcrumbKey, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    // Only a trace of the last exhibit begun; a failure is of no account.
    (void)SetString(key, kBreadcrumbValue, exhibitName);
    CloseKey(key);
}

// Texts of traninfo.xml: UTF-8, the XML's own encoding, escaped.
std::string SbfXmlText(const std::string& text)
{
    QVFC::XmlEscapeRules rules;
    rules.ansiAsReferences = false;
    return QVFC::XmlEscaped(CaseExportUtf8Name(text), rules);
}

// The file an exhibit gets in its folder, in UTF-8 (the archive's names).
std::string SbfExhibitFileName(const CCaseExhibit& exhibit)
{
    const std::string base = CaseExportUtf8Name(CPubCaseExportBase::SanitizeFileName(exhibit.auxData.Name, '_'));
    if (exhibit.auxData.IsImage && exhibit.auxData.TotalPages > 0 && !exhibit.bNativeIsPDF)
        return base + ".tif";
    return exhibit.bNativeIsPDF && !CaseExportIsPdfName(base) ? base + ".pdf" : base;
}

bool SbfHasPageImages(const CCaseExhibit& exhibit)
{
    return exhibit.auxData.IsImage && exhibit.auxData.TotalPages > 0;
}

}  // namespace

CPubCaseExportSBF::CPubCaseExportSBF() = default;
CPubCaseExportSBF::~CPubCaseExportSBF() = default;

// ---------------------------------------------------------------- texts

std::string CPubCaseExportSBF::TranscriptText(CTXFile& transcript)
{
    std::string text;
    const uint16_t pages = transcript.GetPageCount();
    for (uint32_t index = 0; index < pages; ++index) {
        CTranscriptPage* page = transcript.GetPage(index);
        if (page == nullptr)
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData,
                              CaseExportFormat("Page %u of the transcript does not load", index));
        text += CaseExportFormat("%05u\n", transcript.GetPageNumber(index));
        int32_t number = 0;
        for (const CNumberedLine* line = page->GetFirstLine(); line != nullptr; line = line->GetNext()) {
            std::string lineText;
            for (char c : line->GetTextView()) {
                lineText += c;
                if (c == '\n')
                    lineText += "      ";
            }
            SbfRightTrim(lineText);
            if (lineText.empty())
                continue;
            text += CaseExportFormat(" %-5d", ++number) + lineText + "\n";
        }
        transcript.ReleasePage(page);
    }
    return SbfWithCrLf(text);
}

std::string CPubCaseExportSBF::TranscriptInfo(const std::string& textFileName, const std::string& description,
                                              const std::vector<std::string>* exhibitFiles,
                                              const std::vector<std::vector<std::string>>* aliases)
{
    // The file name and the description are escaped as well: a transcript
    // named "Smith & Jones" would otherwise make the document unreadable.
    std::string text = "<traninfo version=\"1\">\n";
    text += "\t<transcript file=\"" + SbfXmlText(textFileName) + "\">\n";
    if (exhibitFiles != nullptr) {
        text += "\t\t<exhibits>\n";
        for (size_t i = 0; i < exhibitFiles->size(); ++i) {
            text += "\t\t\t<exhibit file=\"" + SbfXmlText((*exhibitFiles)[i]) + "\">\n";
            text += "\t\t\t\t<aliases>\n";
            if (aliases != nullptr && i < aliases->size())
                for (const std::string& alias : (*aliases)[i])
                    text += "\t\t\t\t\t<alias>" + SbfXmlText(alias) + "</alias>\n";
            text += "\t\t\t\t</aliases>\n";
            text += "\t\t\t</exhibit>\n";
        }
        text += "\t\t</exhibits>\n";
    }
    text += "\t\t<transcriptproperties>\n";
    text += "\t\t\t<description>" + SbfXmlText(description) + "</description>\n";
    text += "\t\t</transcriptproperties>\n";
    text += "\t</transcript>\n";
    text += "</traninfo>\n";
    return SbfWithCrLf(text);
}

std::string CPubCaseExportSBF::VideoInfo(const COleDateTime& date, const std::string& firstName,
                                         const std::string& lastName, const std::string& provider,
                                         const CCaseVideoData& video)
{
    const std::string dateText = date.GetStatus() == COleDateTime::valid
                                     ? CaseExportFormat("%02d/%02d/%04d", date.GetMonth(), date.GetDay(), date.GetYear())
                                     : std::string();
    std::string text = "<videotranscript date=\"" + XMLEscape(dateText) + "\" firstname=\"" + XMLEscape(firstName) +
                       "\" lastname=\"" + XMLEscape(lastName) + "\" provider=\"" + XMLEscape(provider) + "\">\n";
    float before = 0;
    int32_t id = 0;
    for (const auto& source : video.GetVideos()) {
        const float duration = float(uint32_t(source->nDuration)) / 1000.0f;
        const std::string label = source->strLabel.empty() ? std::string("UNKNOWN") : source->strLabel;
        text += "\t<video file=\"" + XMLEscape(SbfFileNameOf(source->strSourcePath)) + "\" sourcevolume=\"" +
                XMLEscape(label) + "\"" +
                CaseExportFormat(" startoffset=\"%0.3f\" endoffset=\"%0.4f\" id=\"%d\"", double(before),
                       double(before + duration), ++id) +
                " sourcesubdir=\"" + XMLEscape(SbfSubfolderOf(source->strSourcePath)) + "\"/>\n";
        before += duration;
    }
    text += "\t<body>\n";
    before = 0;
    id = 0;
    for (const auto& source : video.GetVideos()) {
        ++id;
        for (const CCaseVideoOffset& record : source->offsets)
            text += CaseExportFormat("\t\t<line page=\"%u\" line=\"%u\" offset=\"%0.3f\" videoid=\"%d\"/>\n",
                           uint32_t(record.nPageNumber), uint32_t(record.nLineNumber),
                           double(float(record.nOffset) / 1000.0f + before), id);
        before += float(uint32_t(source->nDuration)) / 1000.0f;
    }
    text += "\t</body>\n";
    text += "</videotranscript>\n";
    return SbfWithCrLf(text);
}

// ---------------------------------------------------------------- exports

void CPubCaseExportSBF::ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id)
{
    SDLogPPDebug("void CPubCaseExportSBF::ExportFromBundle(const std::string&, CPubBundle*, const CContentId&)");
    try {
        m_pBundle = bundle;
        if (bundle == nullptr)
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "No bundle");
        m_tempFolder = CreateTempFolder();
        CPubBundleTranscript record;
        if (!id.GetIdText().empty() && bundle->GetTranscript(id, record)) {
            ExportRecord(record);
        } else {
            CPubBundleTranscriptSet& set = bundle->GetBundleSet();
            for (CPubBundleTranscript each = set.First(); !set.IsEnd(); each = set.Next())
                ExportRecord(each);
        }
        Finish(path);
    } catch (...) {
        DeleteTempFolder();
        RETHROW_AS_CASE_EXPORT();
    }
}

void CPubCaseExportSBF::ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData)
{
    SDLogPPDebug("void CPubCaseExportSBF::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)");
    try {
        m_tempFolder = CreateTempFolder();
        const std::string name = SanitizeFileName(auxData.szTitle.c_str(), '_');
        m_strProgressTitle = "Exporting " + name;
        m_nPercent = 0;
        m_strProgressStatus = "Writing transcript";
        ReportProgress(false);
        const std::string folder = TranscriptFolder(name);
        if (!folder.empty()) {
            SbfWriteWorkFile(folder + "/" + name + ".txt", TranscriptText(transcript));
            SbfWriteWorkFile(folder + "/traninfo.xml",
                          TranscriptInfo(name + ".txt", auxData.szTitle.c_str(), nullptr, nullptr));
        }
        Finish(path);
    } catch (...) {
        DeleteTempFolder();
        RETHROW_AS_CASE_EXPORT();
    }
}

std::string CPubCaseExportSBF::TranscriptFolder(const std::string& name)
{
    std::string top;
    std::string folder;
    if (!CreateSubfolder(m_tempFolder, "Transcript", top) || !CreateSubfolder(top, name + ".txt", folder))
        return {};
    return folder;
}

void CPubCaseExportSBF::ExportRecord(const CPubBundleTranscript& record)
{
    const std::string name = SanitizeFileName(record.strName, '_');
    m_strProgressTitle = "Exporting " + name;
    m_nPercent = 0;
    m_strProgressStatus = "Writing transcript";
    ReportProgress(false);

    const std::string folder = TranscriptFolder(name);
    if (folder.empty()) {
        SDLogPPWarnF("The folder of the transcript %s could not be made; it is left out", name.c_str());
        return;
    }
    CCaseExportSession session(GetTranscriptPath(record));
    CTXFile* transcript = &session.File();
    SbfWriteWorkFile(folder + "/" + name + ".txt", TranscriptText(*transcript));

    // The exhibits linked from the transcript, with the names their files
    // get in the folder.
    CCaseExhibitList exhibits = CollectLinkedExhibits(record);
    // A link to an exhibit whose package is not in the bundle has nothing
    // to deliver.
    std::erase_if(exhibits, [&](const std::unique_ptr<CCaseExhibit>& exhibit) {
        if (exhibit->bAuxDataRead)
            return false;
        SDLogPPWarnF("The exhibit %s linked from %s is not in the bundle; it is left out", exhibit->strId.c_str(),
                     record.strName.c_str());
        return true;
    });
    NameCaseExhibits(exhibits, m_pBundle);
    const bool linked = pathfs::FileExists(StoredPath(GetBundleFolder() + "/Links/" + record.strGuid + ".xml"));
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> aliases;
    for (const auto& exhibit : exhibits) {
        files.push_back(SbfExhibitFileName(*exhibit));
        aliases.push_back(Aliases(*transcript, *exhibit));
    }
    // traninfo.xml names the files that are there: it is written once the
    // exhibits are, the bar moving as before.
    m_nPercent += 10;
    ReportProgress(false);

    if (record.bIsMediaPresent) {
        CCaseVideoData video;
        if (ReadVideoData(record, video)) {
            CTXAuxData aux;
            uint16_t headerOption = 0;
            const bool haveAux = transcript->ReadHeader(aux, headerOption, false);
            SbfWriteWorkFile(folder + "/videoinfo.svi",
                          VideoInfo(record.date, haveAux ? aux.szWitnessFirst.c_str() : "UNKNOWN",
                                    haveAux ? aux.szWitnessLast.c_str() : "UNKNOWN",
                                    haveAux ? aux.szCompany.c_str() : "", video));
        }
    }
    m_nPercent += 10;
    ReportProgress(false);

    const int32_t count = int32_t(exhibits.size());
    const int32_t share = count > 0 ? 70 / count : 0;
    for (int32_t i = 0; i < count; ++i) {
        CCaseExhibit& exhibit = *exhibits[size_t(i)];
        const std::string exhibitName = exhibit.auxData.Name.empty() ? std::string("[NULL]") : exhibit.auxData.Name;
        m_strProgressStatus = CaseExportFormat("Exporting exhibit %d of %d - %s ", i + 1, count, exhibitName.c_str());
        ReportProgress(false);
        SbfLeaveBreadcrumb(exhibitName);
        std::string written;
        if (!WriteExhibit(folder, exhibit, written, share)) {
            // The package goes without it, as without any file that cannot
            // be made.
            SDLogPPWarnF("The exhibit %s could not be written; it is left out", exhibitName.c_str());
            files[size_t(i)].clear();
        }
        m_nPercent += share;
    }
    for (size_t i = files.size(); i-- > 0;)
        if (files[i].empty()) {
            files.erase(files.begin() + std::ptrdiff_t(i));
            aliases.erase(aliases.begin() + std::ptrdiff_t(i));
        }
    SbfWriteWorkFile(folder + "/traninfo.xml",
                     TranscriptInfo(name + ".txt", record.strName, linked ? &files : nullptr, &aliases));
}

void CPubCaseExportSBF::Finish(const std::string& archivePath)
{
    m_strProgressTitle = "Finishing export process";
    m_strProgressStatus = "Writing SBF file";
    ReportProgress(false);
    if (!ZipFolder(m_tempFolder, kTempExtensions, StoredPath(archivePath), "Transcript"))
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, "The archive could not be written: " + archivePath);
    m_nPercent += 10;
    m_strProgressStatus = "Cleaning up";
    // The archive is complete: a cancel asked now has nothing left to
    // stop.
    ReportProgress(true);
    DeleteTempFolder();
}

std::vector<std::string> CPubCaseExportSBF::Aliases(CTXFile& transcript, const CCaseExhibit& exhibit)
{
    std::vector<std::string> aliases;
    std::set<std::string> seen;
    for (const CCaseLink& link : exhibit.links) {
        const uint32_t endColumn = link.nEndCol > 0 ? uint32_t(link.nEndCol - 1) : 0;
        std::string text;
        transcript.GetRangeText(text, CTranscriptPoint(uint32_t(link.nStartPage), uint32_t(link.nStartLine),
                                                       uint32_t(link.nStartCol)),
                                CTranscriptPoint(uint32_t(link.nEndPage), uint32_t(link.nEndLine), endColumn), false);
        if (link.nStartPage != link.nEndPage || link.nStartLine != link.nEndLine) {
            std::string collapsed;
            for (char c : text) {
                const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
                if (blank && !collapsed.empty() && collapsed.back() == ' ')
                    continue;
                collapsed += blank ? ' ' : c;
            }
            text = collapsed;
        }
        if (seen.insert(text).second)
            aliases.push_back(text);
    }
    return aliases;
}

bool CPubCaseExportSBF::WriteExhibit(const std::string& folder, CCaseExhibit& exhibit, std::string& fileName,
                                     int32_t)
{
    // Names on disk are UTF-8, as the archive names them.
    fileName = SbfExhibitFileName(exhibit);
    const std::string nativeFolder = NativePath(StoredPath(folder)).native();
    if (SbfHasPageImages(exhibit) && !exhibit.bNativeIsPDF) {
        SDLogPPDebugF("Output %s as TIF", exhibit.auxData.Name.c_str());
        return QvImage::CImageManager::SavePEXAs(StoredPath(exhibit.strPexPath), NativePath::FromNative(nativeFolder),
                                                 fileName.substr(0, fileName.size() - 4), ".tif", nullptr,
                                                 nullptr) == 1;
    }
    SDLogPPDebugF("Output %s as Native", exhibit.auxData.Name.c_str());
    // The name is taken without its separators, so that the file stays in
    // the folder. A package that does not open is not written: the package
    // goes on without it.
    platform::fs::FileReplacement::Options options;
    options.scratch = true;
    return CaseExportNativeFile(
        exhibit.strPexPath, [&](const std::string&) { return nativeFolder + "/" + fileName; }, options, false);
}
