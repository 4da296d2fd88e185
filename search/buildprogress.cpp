/*
 * Turns the steps of an index build into positions on two progress bars, one for the current file
 * or stage and one for the whole build, and passes them to a sink. The wrapper expects its calls
 * in build order: indexing with its files and pages, then merging with its rows, then optimizing.
 * A stop request comes back through the integer whose address goes out with every position, and
 * each step returns GoOn() to its caller. The second class is itself such a sink, recording what
 * it receives and forwarding it to a display.
 */
#include "search/buildprogress.h"

#include <cstdio>

namespace {

// Both bars run from 0 to 10000. On the overall bar indexing fills 1000 to 9000, merging 9000 to
// 9900, and optimizing starts at 9900, so each start must equal the previous start plus its span
// or the bar would jump.
constexpr int32_t kRangeEnd = 10000;
constexpr int32_t kIndexingStart = 1000;
constexpr double kIndexingSpan = 8000;
constexpr int32_t kMergeStart = 9000;
constexpr double kMergeSpan = 900;
constexpr int32_t kOptimizeStart = 9900;
constexpr uint32_t kPagesPerUpdate = 10;
constexpr uint32_t kRowsPerUpdate = 250;

// done / total within [0, 1]; a stage of no items counts as not begun, and
// a source that delivers more pages than it announced stays inside its
// share of the bar.
double Fraction(uint32_t done, uint32_t total)
{
    if (total == 0)
        return 0;
    const double f = double(done) / double(total);
    return f > 1 ? 1 : f;
}

// 8000 / total, or nothing for a build of no files.
double Share(double span, uint32_t total)
{
    return total ? span / double(total) : 0;
}

}  // namespace

void CBuildProgress::SetRange(int32_t, int32_t) {}
// The empty body leaves the cancel argument unwritten, so this default never asks for a stop.
void CBuildProgress::SetPosition(int32_t, int32_t, int32_t*) {}
void CBuildProgress::Complete() {}
void CBuildProgress::SetStatusText(const std::string&) {}
void CBuildProgress::SetDetailText(const std::string&) {}
void CBuildProgress::Finish(int32_t) {}
void CBuildProgress::Notify(int32_t) {}

CBuildProgressWrap::CBuildProgressWrap(CBuildProgress& sink) : m_sink(sink)
{
    m_sink.SetRange(0, kRangeEnd);
    m_strStatus = "Initializing files...";
    m_sink.SetStatusText(m_strStatus);
    m_sink.SetDetailText("");
}

CBuildProgressWrap::~CBuildProgressWrap()
{
    // Complete is kept for builds that were not cancelled, while Finish is sent either way and
    // carries the cancel value.
    if (m_nCancel == 0)
        m_sink.Complete();
    m_sink.Finish(m_nCancel);
}

bool CBuildProgressWrap::BeginIndexing(uint32_t fileTotal)
{
    m_nFile = 0;
    m_nFileTotal = fileTotal;
    m_strStatus = "Indexing files...";
    m_sink.SetStatusText(m_strStatus);
    m_strDetail.clear();
    m_sink.SetDetailText(m_strDetail);
    m_sink.SetPosition(0, kIndexingStart, &m_nCancel);
    return GoOn();
}

bool CBuildProgressWrap::StartFile(uint32_t pageTotal)
{
    m_nPage = 0;
    m_nPageTotal = pageTotal;
    char text[64];
    std::snprintf(text, sizeof text, "Indexing file %lu of %lu", static_cast<unsigned long>(m_nFile + 1),
                  static_cast<unsigned long>(m_nFileTotal));
    m_strStatus = text;
    m_sink.SetStatusText(m_strStatus);
    m_strDetail = "Loading document into memory ...";
    m_sink.SetDetailText(m_strDetail);
    // Taken before the count goes up, so it covers finished files alone: the third of four files
    // starts at 2/4 * 8000 + 1000 = 5000.
    const auto overall = int32_t(Fraction(m_nFile, m_nFileTotal) * kIndexingSpan + kIndexingStart);
    m_sink.SetPosition(0, overall, &m_nCancel);
    ++m_nFile;
    return GoOn();
}

bool CBuildProgressWrap::PageDone()
{
    char text[48];
    std::snprintf(text, sizeof text, "Page Count: %d", int(m_nPage + 1));
    m_strDetail = text;
    m_sink.SetDetailText(m_strDetail);
    // Tested before the increment, so pages 1, 11, 21 and so on move the bars. The pages between
    // refresh the text but give the sink no chance to set the cancel value.
    const bool update = m_nPage % kPagesPerUpdate == 0;
    ++m_nPage;
    if (!update)
        return GoOn();
    const double f = Fraction(m_nPage, m_nPageTotal);
    // StartFile has already counted the current file, so one is taken off to find where its share
    // begins. The zero check keeps the unsigned count from wrapping.
    const uint32_t file = m_nFile ? m_nFile - 1 : 0;
    const auto fileStart = int32_t(Fraction(file, m_nFileTotal) * kIndexingSpan + kIndexingStart);
    // For the first of 4 pages in the second of four files, f is 0.25, the file bar shows 2500 and
    // the overall bar 3000 + 2000 * 0.25 = 3500.
    const auto overall = int32_t(fileStart + Share(kIndexingSpan, m_nFileTotal) * f);
    m_sink.SetPosition(int32_t(f * kRangeEnd), overall, &m_nCancel);
    return GoOn();
}

bool CBuildProgressWrap::EndIndexing()
{
    // Fills both shares whatever the last update showed, since a file's final pages may fall
    // between updates and a build may have no files.
    m_sink.SetPosition(kRangeEnd, kMergeStart, &m_nCancel);
    return GoOn();
}

bool CBuildProgressWrap::BeginMerge(uint32_t rowTotal)
{
    m_nMergeRow = 0;
    m_nMergeTotal = rowTotal;
    m_strStatus = "Merging index files...";
    m_sink.SetStatusText(m_strStatus);
    m_strDetail.clear();
    m_sink.SetDetailText(m_strDetail);
    m_sink.SetPosition(0, kMergeStart, &m_nCancel);
    return GoOn();
}

bool CBuildProgressWrap::MergeRow()
{
    char text[48];
    std::snprintf(text, sizeof text, "Row: %d", int(m_nMergeRow));
    m_strDetail = text;
    m_sink.SetDetailText(m_strDetail);
    // Rows are counted from 0 here, so the first row reports at once and then every 250th. Row 500
    // of 1000 puts the file bar at 5000 and the overall bar at 9450.
    if (m_nMergeRow % kRowsPerUpdate == 0) {
        const double f = Fraction(m_nMergeRow, m_nMergeTotal);
        const auto overall = int32_t(int32_t(f * kMergeSpan + kMergeStart) + Share(kMergeSpan, m_nMergeTotal) * f);
        m_sink.SetPosition(int32_t(f * kRangeEnd), overall, &m_nCancel);
    }
    ++m_nMergeRow;
    return GoOn();
}

bool CBuildProgressWrap::BeginOptimize()
{
    m_sink.SetPosition(kRangeEnd, kOptimizeStart, &m_nCancel);
    m_strStatus = "Optimizing index...";
    m_sink.SetStatusText(m_strStatus);
    m_strDetail.clear();
    m_sink.SetDetailText(m_strDetail);
    return GoOn();
}

bool CBuildProgressWrap::SetDetail(const std::string& text)
{
    m_strDetail = text;
    m_sink.SetDetailText(m_strDetail);
    return GoOn();
}

bool CBuildProgressWrap::SetStatus(const std::string& text)
{
    m_strStatus = text;
    m_sink.SetStatusText(m_strStatus);
    return GoOn();
}

namespace bnd {

CWIBuildProgress::CWIBuildProgress(CBuildProgress* foreground, CBuildProgress* background)
    : m_pForeground(foreground), m_pBackground(background)
{
}

void CWIBuildProgress::ShowInForeground(bool foreground)
{
    // Changes the flag alone; the recorded state is not replayed to a display.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bForeground = foreground;
}

CWIBuildProgress::SState CWIBuildProgress::Snapshot() const
{
    // Returns a copy made under the lock, so the fields belong together even while a build is
    // reporting from another thread.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void CWIBuildProgress::SetRange(int32_t minimum, int32_t maximum)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.minimum = minimum;
    m_state.maximum = maximum;
    if (CBuildProgress* display = Display())
        display->SetRange(minimum, maximum);
}

void CWIBuildProgress::SetPosition(int32_t filePosition, int32_t overallPosition, int32_t* cancel)
{
    // The lock is held during the forwarded call, here and in the other methods. A display must
    // not call back into this object on the same thread, because std::mutex is not recursive.
    // Without a display, cancel keeps its earlier value.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.filePosition = filePosition;
    m_state.overallPosition = overallPosition;
    if (CBuildProgress* display = Display())
        display->SetPosition(filePosition, overallPosition, cancel);
}

void CWIBuildProgress::Complete()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.complete = true;
    if (CBuildProgress* display = Display())
        display->Complete();
}

void CWIBuildProgress::SetStatusText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.status = text;
    if (CBuildProgress* display = Display())
        display->SetStatusText(text);
}

void CWIBuildProgress::SetDetailText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.detail = text;
    if (CBuildProgress* display = Display())
        display->SetDetailText(text);
}

void CWIBuildProgress::Finish(int32_t cancelled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cancel value is forwarded but not recorded. When the wrapper drives this object, a
    // snapshot that is finished but not complete means a cancelled build.
    m_state.finished = true;
    if (CBuildProgress* display = Display())
        display->Finish(cancelled);
}

void CWIBuildProgress::Notify(int32_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Passed on without being recorded, so a snapshot shows no trace of it.
    if (CBuildProgress* display = Display())
        display->Notify(value);
}

}  // namespace bnd
