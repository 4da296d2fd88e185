/*
 * Writes transcripts as CR LF text sections, either one transcript per file or every transcript of
 * a bundle in one file. The text is gathered in one string in memory, and only then written to a
 * replacement target and committed, so the order of calls is BeginTarget, WriteTarget,
 * CommitTarget. Both bundle exports share ReadPageFigures, WriteTranscriptBody and BuildVideoFile;
 * they differ in their head, in the CaseInfo name and in where the video bytes go. Each export
 * that writes has a catch-all that passes whatever was thrown to RETHROW_AS_CASE_EXPORT.
 */
#include "bundlebuild/exports/caseexportptf.h"

#include "bundle/bundleevents.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/exports/casevideo.h"
#include "platform/fs/fs.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "util/pathfs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The pagelen written when no page can tell its line count: an empty transcript, a page that does
// not load, or one without lines.
constexpr int32_t kDefaultPageLength = 25;

// The text is appended as it is, so a line feed inside it would break the one-entry-per-line form;
// WriteTranscriptBody splits line texts at their feeds for this reason.
void Line(std::string& out, const std::string& text)
{
    out += text;
    out += "\r\n";
}

void EmptySection(std::string& out, const char* name)
{
    Line(out, std::string("begin=") + name);
    Line(out, std::string("end=") + name);
}

// "%Y %m %d %I %M %S"; empty for a date that is not valid.
std::string FormatPtfDate(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return {};
    // Twelve-hour form: hours 0 and 12 both become 12, and 15 becomes 03.
    int32_t hour = date.GetHour() % 12;
    if (hour == 0)
        hour = 12;
    char text[64];
    std::snprintf(text, sizeof text, "%04d %02d %02d %02d %02d %02d", int(date.GetYear()), int(date.GetMonth()),
                  int(date.GetDay()), int(hour), int(date.GetMinute()), int(date.GetSecond()));
    return text;
}

// The page, released when the holder ends; a page that does not load
// raises kInvalidData.
class CPageHold {
public:
    // When the constructor throws, the destructor does not run, so ReleasePage is never called
    // with a null page. The holder keeps a reference to the transcript, which must outlive it.
    CPageHold(CTXFile& transcript, uint32_t index) : m_transcript(transcript), m_page(transcript.GetPage(index))
    {
        if (m_page == nullptr)
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "Page " + std::to_string(index) + " does not load");
    }
    ~CPageHold() { m_transcript.ReleasePage(m_page); }
    CPageHold(const CPageHold&) = delete;
    CPageHold& operator=(const CPageHold&) = delete;
    CTranscriptPage& operator*() const { return *m_page; }

private:
    CTXFile& m_transcript;
    CTranscriptPage* m_page;
};

// Replaces the extension, or appends one if the last path component has none. A dot counts only
// after the last slash or backslash: "out/dep.ptf" gives "out/dep.vid", while "v1.2/dep" gives
// "v1.2/dep.vid" and keeps the folder name whole.
std::string WithExtension(const std::string& path, const char* extension)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return path.substr(0, dot) + extension;
    return path + extension;
}

// Takes the first page's number and the line count of the middle page. Without pages the results
// are 0 and 25, and both outputs are set on every path.
void FirstPageFigures(CTXFile& transcript, int32_t& firstPage, int32_t& pageLength)
{
    const uint32_t count = transcript.GetPageCount();
    firstPage = count == 0 ? 0 : int32_t(transcript.GetPageNumber(0));
    pageLength = kDefaultPageLength;
    if (count == 0)
        return;
    // Integer division keeps the index in range: five pages give index 2, a single page gives
    // index 0.
    CTranscriptPage* page = transcript.GetPage(count / 2);
    if (page == nullptr)
        return;
    if (const uint32_t lines = page->GetLineCount(); lines > 0)
        pageLength = int32_t(lines);
    // Reached whether or not the page had lines, so each successful GetPage here is paired with a
    // release.
    transcript.ReleasePage(page);
}

}  // namespace

// ---------------------------------------------------------------- the portable transcript

CPubCaseExportPTF::CPubCaseExportPTF() = default;
CPubCaseExportPTF::~CPubCaseExportPTF() = default;

void CPubCaseExportPTF::WriteHead(std::string& out)
{
    Line(out, "begin=Head");
    Line(out, "type=ptf");
    Line(out, "version=1.3");
    Line(out, "end=Head");
}

// Opens the transcript in a reader of its own, which is gone again when this returns, before the
// callers open their export session on the same path.
void CPubCaseExportPTF::ReadPageFigures(const std::string& path, int32_t& firstPage, int32_t& pageLength)
{
    // These stand only if the file does not open. An opened transcript without pages still changes
    // firstPage to 0.
    firstPage = 1;
    pageLength = kDefaultPageLength;
    const OpenTranscriptForReading reader(OpenTranscriptForReading::Sessions::Own, StoredPath(path));
    if (reader.File() == nullptr)
        return;
    FirstPageFigures(*reader.File(), firstPage, pageLength);
}

// Walks all pages twice, first for the line names and then for the text. Both passes must split
// lines in the same way, since they yield one linenames entry for each numbered Text line.
void CPubCaseExportPTF::WriteTranscriptBody(std::string& out, CTXFile& transcript, const COleDateTime& date,
                                            const std::string& name, int32_t firstPage, int32_t pageLength)
{
    const uint32_t count = transcript.GetPageCount();

    Line(out, "begin=TranscriptInfo");
    Line(out, "datetime=" + FormatPtfDate(date));
    Line(out, "name=" + name);
    Line(out, "firstpage=" + std::to_string(firstPage));
    Line(out, "pagelen=" + std::to_string(pageLength));
    std::string names = "linenames=";
    for (uint32_t p = 0; p < count; ++p) {
        CPageHold page(transcript, p);
        // Line positions start again at 1 on each page, unlike the counter of the Text section.
        int32_t position = 0;
        for (CNumberedLine* line = (*page).GetFirstLine(); line != nullptr; line = line->GetNext()) {
            names += std::to_string(++position) + ",";
            const std::string_view text = line->GetTextView();
            // A line holding feeds takes several Text lines but one position, so each feed adds an
            // empty entry. If the first line of a page is "a\nb" and a plain one follows, the
            // names are "1,,2,".
            names.append(size_t(std::count(text.begin(), text.end(), '\n')), ',');
        }
    }
    Line(out, names);
    Line(out, "end=TranscriptInfo");

    EmptySection(out, "ActiveIssues");
    EmptySection(out, "DeletedIssues");
    EmptySection(out, "Annotations");

    Line(out, "begin=Text");
    // Runs on across pages, so each Text line has its own number, starting at 0.
    uint32_t counter = 0;
    for (uint32_t p = 0; p < count; ++p) {
        CPageHold page(transcript, p);
        for (CNumberedLine* line = (*page).GetFirstLine(); line != nullptr; line = line->GetNext()) {
            const std::string_view text = line->GetTextView();
            size_t start = 0;
            // Writes one numbered line per piece between feeds. With the counter at 7, "a\nb"
            // gives "7=a" and "8=b". An empty line text still gives one entry, and a feed at the
            // end gives a last empty piece, matching the count of commas above.
            for (;;) {
                const size_t feed = text.find('\n', start);
                const std::string_view piece = text.substr(start, feed == std::string_view::npos ? text.npos : feed - start);
                out += std::to_string(counter++);
                out += '=';
                out.append(piece);
                out += "\r\n";
                if (feed == std::string_view::npos)
                    break;
                start = feed + 1;
            }
        }
        // Follows every page, the last one and pages without lines included.
        Line(out, "fmt=pb");
    }
    Line(out, "end=Text");
}

std::string CPubCaseExportPTF::BuildTranscriptFile(const CPubBundleTranscript& record)
{
    std::string out;
    // Always a portable transcript's head: the exchange package derives
    // the case file's writer but packs a portable transcript.
    CPubCaseExportPTF::WriteHead(out);
    const std::string path = GetTranscriptPath(record);
    int32_t firstPage = 1;
    int32_t pageLength = kDefaultPageLength;
    ReadPageFigures(path, firstPage, pageLength);
    Line(out, "begin=CaseInfo");
    Line(out, "path=");
    // Needs m_pBundle set by the caller beforehand; without it the name is left empty.
    Line(out, "name=" + (m_pBundle ? m_pBundle->GetCaseDescriptor().strCaseName : std::string()));
    Line(out, "end=CaseInfo");
    CCaseExportSession session(path);
    WriteTranscriptBody(out, session.File(), record.date, record.strName, firstPage, pageLength);
    return out;
}

bool CPubCaseExportPTF::BuildVideoFile(const CPubBundleTranscript& record, std::vector<uint8_t>& bytes)
{
    // Cleared before any return, so the caller has no old bytes when the answer is false.
    bytes.clear();
    if (!record.bIsMediaPresent)
        return false;
    CCaseVideoData video;
    // A record marked as having media whose video data is not obtained counts as one without
    // video; the export goes on.
    if (!ReadVideoData(record, video))
        return false;
    bytes = CCaseExportVID::Build(video, GetTranscriptPath(record));
    return true;
}

void CPubCaseExportPTF::BeginTarget(platform::fs::FileReplacement& file, const std::string& path)
{
    if (const int e = pathfs::Begin(file, StoredPath(path)); e != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, path + ": " + std::strerror(e));
}

// Writes to the replacement's descriptor without committing, so more can follow: the exchange
// package adds its archive through the same descriptor before CommitTarget.
void CPubCaseExportPTF::WriteTarget(platform::fs::FileReplacement& file, const std::string& bytes)
{
    if (const int e = platform::fs::WriteAll(file.Descriptor(), bytes.data(), bytes.size()); e != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, file.Target() + ": " + std::strerror(e));
}

void CPubCaseExportPTF::CommitTarget(platform::fs::FileReplacement& file)
{
    if (const int e = file.Commit(); e != 0)
        THROW_CASE_EXPORT(CCaseExportException::kFileIO, file.Target() + ": " + std::strerror(e));
}

void CPubCaseExportPTF::ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId& id)
{
    try {
        // Set before BuildTranscriptFile, which takes the case name from it.
        m_pBundle = bundle;
        CPubBundleTranscript record;
        if (bundle == nullptr || path.empty() || !bundle->GetTranscript(id, record))
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "No such transcript: " + id.GetIdText());
        // The target is made first, so that a folder that takes no file is
        // told before any work; nothing lands there unless all is written.
        platform::fs::FileReplacement target;
        BeginTarget(target, path);
        const std::string text = BuildTranscriptFile(record);
        WriteTarget(target, text);
        std::vector<uint8_t> video;
        // The video is written and committed before the transcript, so a failure in making it
        // leaves the transcript's target uncommitted.
        if (BuildVideoFile(record, video)) {
            platform::fs::FileReplacement vid;
            BeginTarget(vid, WithExtension(path, ".vid"));
            WriteTarget(vid, std::string(video.begin(), video.end()));
            CommitTarget(vid);
        }
        CommitTarget(target);
    } catch (...) {
        RETHROW_AS_CASE_EXPORT();
    }
}

// Works on a transcript the caller has already opened; the page figures come straight from it, and
// date and name from the aux data. No bundle is involved, hence the empty CaseInfo.
void CPubCaseExportPTF::ExportTranscript(const std::string& path, CTXFile& transcript, const CTXAuxData& auxData)
{
    try {
        platform::fs::FileReplacement target;
        BeginTarget(target, path);
        std::string out;
        WriteHead(out);
        Line(out, "begin=CaseInfo");
        Line(out, "path=");
        Line(out, "name=");
        Line(out, "end=CaseInfo");
        int32_t firstPage = 0;
        int32_t pageLength = kDefaultPageLength;
        // Overwrites both starting values above, so an empty transcript is written with firstpage
        // 0 and pagelen 25.
        FirstPageFigures(transcript, firstPage, pageLength);
        WriteTranscriptBody(out, transcript, GetAuxDateTime(auxData), auxData.szTitle.c_str(), firstPage,
                            pageLength);
        WriteTarget(target, out);
        CommitTarget(target);
    } catch (...) {
        RETHROW_AS_CASE_EXPORT();
    }
}

// ---------------------------------------------------------------- the portable case

CPubCaseExportPCF::CPubCaseExportPCF() = default;
CPubCaseExportPCF::~CPubCaseExportPCF() = default;

// ExportFromBundle below reaches this through the virtual call, while BuildTranscriptFile names
// the base version explicitly and is not affected.
void CPubCaseExportPCF::WriteHead(std::string& out)
{
    Line(out, "begin=Head");
    Line(out, "type=pcf");
    Line(out, "version=1.0");
    Line(out, "end=Head");
}

void CPubCaseExportPCF::ExportTranscript(const std::string&, CTXFile&, const CTXAuxData&)
{
    THROW_CASE_EXPORT(CCaseExportException::kUnsupported, "CPubCaseExportPCF::ExportTranscript");
}

// One failing transcript ends the whole export: all text is collected first, and the target is
// written and committed only after the loop. A bundle without transcripts gives just Head and
// CaseInfo.
void CPubCaseExportPCF::ExportFromBundle(const std::string& path, CPubBundle* bundle, const CContentId&)
{
    try {
        if (bundle == nullptr || path.empty())
            THROW_CASE_EXPORT(CCaseExportException::kInvalidData, "No bundle or no target");
        platform::fs::FileReplacement target;
        BeginTarget(target, path);
        m_pBundle = bundle;
        std::string out;
        WriteHead(out);
        Line(out, "begin=CaseInfo");
        Line(out, "path=");
        Line(out, "name=");
        Line(out, "end=CaseInfo");
        // The map's order is the GUID texts' byte order.
        for (const auto& [key, record] : bundle->GetTranscripts()) {
            Line(out, "begin=Transcript");
            const std::string transcriptPath = GetTranscriptPath(record);
            int32_t firstPage = 1;
            int32_t pageLength = kDefaultPageLength;
            ReadPageFigures(transcriptPath, firstPage, pageLength);
            {
                // The inner scope ends the session before the video data is read and before the
                // next transcript is opened.
                CCaseExportSession session(transcriptPath);
                WriteTranscriptBody(out, session.File(), record.date, record.strName, firstPage, pageLength);
            }
            // The .vid bytes are made in memory: no side file next to the
            // target is written or removed.
            std::vector<uint8_t> video;
            if (BuildVideoFile(record, video)) {
                Line(out, "begin=video");
                static const char kHex[] = "0123456789ABCDEF";
                // Sixteen bytes a line, high digit first, so 0xAF is written "AF". Twenty bytes
                // give one line of 32 digits and one of 8; the inner bound on the size keeps the
                // short last line within the data.
                for (size_t at = 0; at < video.size(); at += 16) {
                    std::string data = "data=";
                    for (size_t i = at; i < video.size() && i < at + 16; ++i) {
                        data += kHex[video[i] >> 4];
                        data += kHex[video[i] & 0x0F];
                    }
                    Line(out, data);
                }
                Line(out, "end=video");
            }
            Line(out, "end=Transcript");
        }
        WriteTarget(target, out);
        CommitTarget(target);
    } catch (...) {
        RETHROW_AS_CASE_EXPORT();
    }
}
