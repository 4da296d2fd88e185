/*
 * Turns a Sanction database into a text file that the host converts like any plain-text transcript
 * and, when the database lists videos, an XML file that ties transcript lines to video offsets.
 * ImportSanctionDatabase runs the steps in a fixed order: probe, text, pre-parse, properties,
 * conversion, XML. WriteSanctionText collects the timed lines while it writes, and
 * WriteSanctionXml later matches them to the videos, so both must count pages and lines alike.
 * Messages, progress and conversion go through the host; results go back through the source list,
 * the context and its auxiliary data.
 */
#include "import/importwizard/core/sanctionimport.h"

#include "base/sdlogger.h"
#include "platform/fs/fs.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txreader.h"
#include "transcript/txxml.h"
#include "util/guid.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kWrongKindMessage =
    "This Sanction MDB does not have the correct format. Please ensure\n"
    "that it is the transcript video format rather than the case format.";
constexpr int32_t kPlainTextKind = 5;
// 262144 bytes. The text is written whenever this much has gathered, so memory use does not grow
// with the length of the transcript.
constexpr size_t kTextChunk = 1 << 18;

// Row text goes into a line-oriented file: a break, form feed or NUL inside
// it would start a new line or page (or end the text) where the file has none.
void AppendRowText(std::string& out, const std::string& text) {
    // Only the part appended here is scanned; the line breaks and form feeds already in out are
    // wanted. Each replaced byte becomes one blank, so the text keeps its length.
    const size_t start = out.size();
    out += text;
    for (size_t i = start; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\n' || c == '\r' || c == '\f' || c == '\0' || c == '\v')
            out[i] = ' ';
    }
}

// One MPEGS row as a span in seconds on the time scale of the whole transcript, not of the single
// video file.
struct SSanctionVideo {
    std::string id;
    std::string path;
    double start = 0.0;
    double end = 0.0;
};

// The videos as the XML writer takes them: times bounded like a line's.
std::vector<SSanctionVideo> ReadSanctionVideos(CSanctionDB& db) {
    std::vector<SSanctionVideo> videos;
    CMpegDataQS mpegs(&db);
    // A missing or empty MPEGS table gives an empty list, which the import takes as a transcript
    // without video.
    if (mpegs.EnsureOpen() && mpegs.MoveFirst()) {
        do {
            SSanctionVideo video;
            video.id = mpegs.ID;
            video.path = mpegs.FullPath;
            video.start = BoundSanctionTime(mpegs.Offset);
            // Offset 600 and Duration 300 give the span 600 to 900. The two values are bounded
            // separately, so the end may lie above kSanctionMaxSeconds.
            video.end = video.start + BoundSanctionTime(mpegs.Duration);
            videos.push_back(std::move(video));
        } while (mpegs.MoveNext());
    }
    (void)mpegs.Close();  // the database was only read
    return videos;
}

// The Info row's properties into the auxiliary data and the context.
void ReadSanctionProperties(CSanctionDB& db, CTXAuxData& aux, SSanctionImportContext& context) {
    CMetaDataQS info(&db);
    // Without an Info row the auxiliary data and the context stay as they are.
    if (info.EnsureOpen() && info.MoveFirst()) {
        aux.szCaseName.Set(info.SourceCase);
        aux.szWitnessFirst.Set(info.FirstName);
        aux.szWitnessLast.Set(info.LastName);
        // The title needs both names; with one missing, the title already in aux is kept.
        if (!info.FirstName.empty() && !info.LastName.empty())
            aux.szTitle.Set(info.LastName + ", " + info.FirstName);
        const COleDateTime date = info.GetDate();
        if (date.GetStatus() == COleDateTime::valid) {
            CTXDate packed;
            packed.Year = static_cast<uint16_t>(date.GetYear());
            packed.Month = static_cast<uint8_t>(date.GetMonth());
            packed.Day = static_cast<uint8_t>(date.GetDay());
            aux.TxDate = packed;
        }
        // The line map holds up to 255 lines a page and pages count from 1:
        // anything else in the file would reach the converter unchecked, so
        // the measured layout stays.
        if (info.StartPage >= 1)
            context.nFirstPage = info.StartPage;
        else if (info.StartPage != 0)
            SDLogPPWarnF("Sanction import: first page %d in the Info row ignored", info.StartPage);
        if (info.LinesPerPage >= 1 && info.LinesPerPage <= 255)
            context.nLinesPerPage = info.LinesPerPage;
        else if (info.LinesPerPage != 0)
            SDLogPPWarnF("Sanction import: %d lines per page in the Info row ignored", info.LinesPerPage);
    }
    (void)info.Close();  // the database was only read
}

// The transcript information XML: one video source after another, each
// timed line under the video it falls in (moving on by at most one video a
// line), its offset from that video's start in milliseconds.
bool WriteSanctionXml(CTXFile* transcript, const CTXAuxData& aux, const std::string& path,
                      const std::vector<SSanctionVideo>& videos, const std::vector<SSanctionTimedLine>& timed) {
    CRuviTxToXmlSuper writer(transcript, FormatGuid(aux.TxGuid), aux.szTitle.c_str(), aux.TxDate.ToU32(), aux.TxTime,
                             (aux.dwFlags & kTXFlagDraft) != 0);
    if (!writer.BeginInfoFile(path))
        return false;
    // Each later result is combined as "call && ok", with the call on the left, so it runs even
    // after an earlier failure and an opened source still gets closed.
    bool ok = true;
    const bool debug = SDLoggingAtLevel(0);
    size_t v = 0;
    // Needs at least one video, since the first is taken unchecked; the caller tests for this.
    ok = writer.BeginVideoSource(videos[v].path, static_cast<uint32_t>(v), videos[v].id) && ok;
    bool open = true;
    for (size_t i = 0; i < timed.size(); ++i) {
        const SSanctionTimedLine& line = timed[i];
        if (debug)
            SDLogPPDebugF("vOffsets[%d]: (page)%d, (line) %d, (offset) %f", static_cast<int>(i), line.page, line.line,
                          static_cast<double>(line.time));
        // A line exactly at the end still belongs to this video. With spans 0 to 600 and 600 to
        // 900, a line at 600 stays in the first and one at 601 moves to the second.
        if (videos[v].end < line.time) {
            ok = writer.EndVideoSource() && ok;
            // Keeps the closing call after the loop from ending the same source twice when the
            // videos run out.
            open = false;
            // Past the last video the loop stops, so this line and those after it get no offset.
            if (++v >= videos.size())
                break;
            ok = writer.BeginVideoSource(videos[v].path, static_cast<uint32_t>(v), videos[v].id) && ok;
            open = true;
        }
        // A line before the video's start (overlapping or unordered rows)
        // is at its start, not at a wrapped-around offset.
        const double ms = (static_cast<double>(line.time) - videos[v].start) * 1000.0;
        // For a video starting at 600, a line at 750.5 gives 150500; a fraction of a millisecond
        // is cut off.
        const uint32_t offset = ms > 0.0 ? static_cast<uint32_t>(ms) : 0u;
        // Page and line are indices from 0 as counted by WriteSanctionText: the third page's
        // eighth line gives 2 * 100 + 7 = 207.
        const uint32_t key = static_cast<uint32_t>(line.page) * 100u + static_cast<uint32_t>(line.line);
        writer.AddOffset(key, offset);
    }
    if (open)
        ok = writer.EndVideoSource() && ok;
    return writer.EndInfoFile() && ok;
}

// "/a/out.txt" with ".xml" gives "/a/out.xml". In "/a.b/out" the last dot belongs to the folder,
// so the extension is appended: "/a.b/out.xml".
std::string SanctionReplaceExtension(const std::string& path, const char* extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

}  // namespace

double BoundSanctionTime(double seconds) {
    // Infinity and NaN become 0, the value for no time, and not the upper limit. This test also
    // has to come before the casts to int in SanctionTimeText, which are undefined for such
    // values.
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 0.0;
    return seconds > kSanctionMaxSeconds ? kSanctionMaxSeconds : seconds;
}

std::string SanctionTimeText(double seconds) {
    const double t = BoundSanctionTime(seconds);
    // 3725.9 gives 1 hour, then 125 whole seconds make 2 minutes, and 5.9 is cut to 5: "01:02:05".
    const int h = static_cast<int>(t) / 3600;
    const int m = static_cast<int>(t - 3600.0 * h) / 60;
    const int s = static_cast<int>(t - 3600.0 * h - 60.0 * m);
    // Eight blanks, as wide as "00:00:00", keep the row text in the same column. A time below one
    // second is blank as well.
    if (h == 0 && m == 0 && s == 0)
        return "        ";
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
    return text;
}

// Expects lines to stand on its first row, already loaded, because the loop handles a row before
// it moves. The file appears under its path only through Commit; any earlier error abandons it.
// Entries are appended to timed.
bool WriteSanctionText(CTranscriptDataQS& lines, const std::string& path, const std::string& fileName,
                       ISanctionImportHost& host, std::vector<SSanctionTimedLine>& timed) {
    platform::fs::FileReplacement file;
    platform::fs::FileReplacement::Options options;
    options.scratch = true;  // the wizard's private folder, read back by this run only
    if (const int error = file.Begin(path, options); error != 0) {
        SDLogPPErrorF("Sanction import: cannot create %s: %s", path.c_str(), std::strerror(error));
        return false;
    }
    const long count = lines.GetSize();
    const int32_t total = static_cast<int32_t>(count);
    host.ShowProgress(total, "Extracting Transcript", fileName, "Reading line");

    const bool debug = SDLoggingAtLevel(0);
    std::string out;
    out.reserve(kTextChunk + 1024);
    int error = 0;
    int32_t row = 1;
    int32_t pageIndex = 0;
    // Taken from the first row, so that row gets page index 0 whatever its page number is.
    int32_t previousPage = lines.PageNum;
    int32_t lineIndex = 0;
    bool written = false;
    char detail[64];
    do {
        const double t = BoundSanctionTime(lines.Timecode);
        const std::string timeText = SanctionTimeText(t);
        if (debug)
            SDLogPPDebugF("%d:%d %s %s", lines.PageNum, lines.LineNum, timeText.c_str(), lines.Text.c_str());
        // "PG" marks a row that begins a page. The first row gets no form feed, or the text would
        // open with an empty page.
        if (written && lines.Temp == "PG")
            out += '\f';
        out += timeText;
        out += ' ';
        AppendRowText(out, lines.Text);
        out += '\n';
        written = true;
        std::snprintf(detail, sizeof detail, "Reading line %d of %d", row, total);
        ++row;
        // Counts changes of PageNum, not its values: pages 12, 13 and 20 get the indices 0, 1 and
        // 2.
        if (lines.PageNum != previousPage) {
            ++pageIndex;
            previousPage = lines.PageNum;
        }
        // After a page of 25 rows lineIndex stands at 25, and the next row numbered 1 brings it
        // back to 0.
        if (lines.LineNum == 1 && lineIndex != 1)
            lineIndex = 0;
        // A row without a time is still written and still counted by lineIndex below; it only gets
        // no entry for the XML.
        if (t > 0.0)
            timed.push_back({static_cast<float>(t), pageIndex, lineIndex});
        ++lineIndex;
        host.UpdateProgress(1, detail, "");
        if (out.size() >= kTextChunk) {
            error = platform::fs::WriteAll(file.Descriptor(), out.data(), out.size());
            out.clear();
            if (error != 0)
                break;
        }
    } while (lines.MoveNext());
    // Writes the rest that never filled a chunk. After a failed write nothing more is written.
    if (error == 0 && !out.empty())
        error = platform::fs::WriteAll(file.Descriptor(), out.data(), out.size());
    // Reached after success and after a write error alike, so the display opened above does not
    // stay up.
    host.CloseProgress();
    if (error == 0)
        error = file.Commit();
    else
        file.Abandon();
    if (error != 0) {
        SDLogPPErrorF("Sanction import: cannot write %s: %s", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

bool ImportSanctionDatabase(CTxImportDataList& sources, SSanctionImportContext& context,
                            ISanctionImportHost& host) {
    if (sources.empty() || !context.auxData)
        return false;
    CSanctionDB db;
    if (!db.Open(sources.front().strSourcePath.c_str()))
        return false;
    // Closes the database on every return below. It is declared after db and so destroyed before
    // it, while the query sets live in inner scopes and are gone by then.
    struct SCloseOnExit {
        CSanctionDB& db;
        ~SCloseOnExit() { (void)db.Close(); }  // the database was only read, and a destructor has no one to tell
    } closeDb{db};

    {
        // Tests for a readable Main table with at least one row before anything is written or the
        // source list is changed.
        CTranscriptDataQS probe(&db);
        const bool readable = probe.EnsureOpen() && probe.MoveFirst();
        (void)probe.Close();  // the database was only read
        if (!readable) {
            host.ShowMessage(kWrongKindMessage);
            return false;
        }
    }

    const std::string textPath = context.tempFolder + "transcript.txt";
    sources.front().strOutputPath = textPath;
    // The added entry stands for the extracted text: from here front() is the database and back()
    // the text file given to the converter.
    sources.emplace_back();
    sources.back().nKind = kPlainTextKind;
    sources.back().strSourcePath = textPath;

    const std::vector<SSanctionVideo> videos = ReadSanctionVideos(db);

    std::vector<SSanctionTimedLine> timed;
    {
        CTranscriptDataQS lines(&db);
        bool ok = lines.EnsureOpen() && lines.MoveFirst();
        if (ok) {
            ok = WriteSanctionText(lines, textPath, sources.front().strFileName, host, timed);
            // Recorded only once the file is committed, so the list names no file that was
            // abandoned.
            if (ok)
                context.writtenFiles.push_back(textPath);
        }
        (void)lines.Close();  // the database was only read; the text file's own write answered above
        // A text that is not there whole is not pre-parsed.
        if (!ok)
            return false;
    }

    context.sourcePath = sources.back().strSourcePath;
    if (!host.PreParseText(context.sourcePath))
        return false;

    CTXAuxData& aux = *context.auxData;
    // Runs after the pre-parse so that usable Info values replace the page layout found by then,
    // and before ConvertText so that they are in place for the conversion.
    ReadSanctionProperties(db, aux, context);

    if (!host.ConvertText(sources.back(), 1))
        return false;
    // Read after the conversion, so the entry shows the title as aux holds it at that point.
    sources.front().strTitle = aux.szTitle.c_str();

    const std::string workingPath = host.GetWorkingOutputPath();
    const std::string xmlPath = SanctionReplaceExtension(workingPath, ".xml");
    sources.back().strVideoPath = xmlPath;

    // Must be set before WriteSanctionXml, which writes this identifier into the XML.
    aux.TxGuid = CreateGuid();
    OpenTranscriptForReading reader(context.sessionMgr, workingPath);
    CTXFile* session = reader.File();
    bool ok = true;
    // Without videos no XML is written and the import still succeeds with the text alone.
    if (session && !videos.empty()) {
        ok = WriteSanctionXml(session, aux, xmlPath, videos, timed);
        if (ok)
            context.writtenFiles.push_back(xmlPath);
        else
            SDLogPPErrorF("Sanction import: cannot write %s", xmlPath.c_str());
    }
    return ok;
}
