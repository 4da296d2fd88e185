// The final stage of a report, a result XML of 10,000 transcript annotations
// transformed to HTML with the shipped result.xsl, against xsltproc on the
// same XML and style sheet with the same parameters. Both sides use libxslt,
// so ours should cost little more than the tool. Ours: a fresh case database
// and engine each pass (the style sheet is read and compiled each time, as
// the tool does), GenerateFinalReport to a file. Theirs: one `xsltproc`
// process, a --stringparam for each parameter BuildXslParams gives (the
// engine hands every one as a string) that differs from the sheet's own
// default, -o the output file; both outputs are compared once, byte for
// byte. The result XML is the writer-made fixture's first item repeated
// with distinct ids, checked against the shipped DTD with xmllint first.
//
// Beside them, the whole report from the case: a local case laid down by
// dosselseed with 10,000 annotations on a transcript, opened once; each
// pass is the report controller's RunReport of the all-annotations kind
// (the rows into the case table) and GenerateReportFile to HTML (the result
// XML with each annotation's text read from the transcript, the transform,
// the picture folder), timed from the first call to the HTML file.
#include "bench/bench_report.h"

#include "binderdb/binderdb.h"
#include "binderdb/binderdbmanager.h"
#include "binderdb/localbinderdb.h"
#include "binderdb/reportoptions.h"
#include "caselib/framework/appmanager.h"
#include "caselib/reports/reportctlr.h"
#include "caselib/reports/reportengineex.h"
#include "caselib/reports/searchresultsetfromdb.h"
#include "util/xsltransform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kAnnotations = 10000;
constexpr const char* kGuid = "b0000000-0000-0000-0000-000000000001";

std::string g_folder;

std::string XmlPath() { return g_folder + "/result.xml"; }
std::string SheetPath() { return std::string(QV_REPORT_XML_DIR) + "/result.xsl"; }

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The fixture's head, its first ResultItem kAnnotations times (ids RI<n>,
// annotation PIDs n + 1) and its tail; false when the fixture lacks them.
bool WriteResultXml() {
    const std::string fixture = ReadText(std::string(QV_RESULTXML_FIXTURES) + "/transcriptannotations.xml");
    const size_t first = fixture.find("<ResultItem ID=\"RI0\"");
    const std::string close = "</ResultItem>";
    const size_t firstEnd = fixture.find(close, first);
    const size_t setEnd = fixture.find("</ResultSet>");
    if (first == std::string::npos || firstEnd == std::string::npos || setEnd == std::string::npos)
        return false;
    size_t lineStart = fixture.rfind('\n', setEnd);
    lineStart = lineStart == std::string::npos ? setEnd : lineStart + 1;
    const std::string item = fixture.substr(first, firstEnd + close.size() - first);
    std::string out = fixture.substr(0, first);
    for (int n = 0; n < kAnnotations; ++n) {
        std::string copy = item;
        ReplaceAll(copy, "\"RI0", "\"RI" + std::to_string(n));
        ReplaceAll(copy, "<Annotation PID=\"1\"", "<Annotation PID=\"" + std::to_string(n + 1) + "\"");
        if (n > 0)
            out += "\r\n    ";
        out += copy;
    }
    out += "\r\n" + fixture.substr(lineStart);
    std::ofstream(XmlPath(), std::ios::binary) << out;
    return true;
}

// The options of an annotation report with every field shown.
CReportOptionsEx Options() {
    CReportOptionsEx options(eReportAllAnnotations);
    auto& o = options.display;
    o.strTitle = "Annotations";
    o.strProjectName = "Smith v. Jones";
    o.strClientMatter = "CM-7";
    o.strUserName = "jdoe";
    o.transcripts = {true, true, true, true, true, true};
    o.annotations = {true, true, true, true, true};
    options.context.transcripts.bShowAnnotText = true;
    return options;
}

bool CallEngine(const std::string& out) {
    CBinderDB db;
    CReportEngineEx engine(&db, kGuid, g_folder.c_str(), CReportEngineEx::GetProgramXmlFolder().c_str(), nullptr,
                           false);
    CReportOptionsEx options = Options();
    return engine.GenerateFinalReport({.firstItem = 0,
                                       .itemsPerPage = kAnnotations,
                                       .totalItems = kAnnotations,
                                       .reportType = eReportAllAnnotations,
                                       .xslFile = "result.xsl",
                                       .xmlPath = XmlPath(),
                                       .outputPath = out},
                                      options);
}

// xsltproc as a user would run it with the engine's parameters.
std::vector<std::string> XsltprocArgs(const std::string& out) {
    CBinderDB db;
    CReportEngineEx engine(&db, kGuid, g_folder.c_str(), nullptr, nullptr, false);
    CReportOptionsEx options = Options();
    const CXslParamList params = engine.BuildXslParams(
        {.firstItem = 0, .itemsPerPage = kAnnotations, .totalItems = kAnnotations, .reportType = eReportAllAnnotations},
        options);
    // The tool refuses all 69 of them (a fixed limit of its own), so a user
    // gives those whose value is not the sheet's own default; an undeclared
    // one would do nothing.
    const std::string sheet = ReadText(SheetPath());
    std::vector<std::string> args{"xsltproc"};
    for (const auto& [name, value] : params.Items()) {
        if (params.Find(name) != &value)
            continue;  // given again later; the last one counts
        const std::string declared = "<xsl:param name=\"" + name + "\" select=\"'";
        const size_t at = sheet.find(declared);
        if (at == std::string::npos)
            continue;
        const size_t from = at + declared.size();
        if (sheet.compare(from, value.size() + 2, value + "'\"") == 0)
            continue;
        args.insert(args.end(), {"--stringparam", name, value});
    }
    static bool told = false;
    if (!told)
        std::printf("xsltproc: %zu of the engine's %zu parameters differ from the sheet's defaults\n",
                    (args.size() - 1) / 3, params.Items().size());
    told = true;
    args.insert(args.end(), {"-o", out, SheetPath(), XmlPath()});
    return args;
}

void BM_OursGenerateFinalReport(benchmark::State& state) {
    const std::string out = g_folder + "/ours.html";
    for (auto _ : state) {
        if (!CallEngine(out)) {
            state.SkipWithError("GenerateFinalReport failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAnnotations);
}

void BM_Xsltproc(benchmark::State& state) {
    const std::string out = g_folder + "/theirs.html";
    const std::vector<std::string> args = XsltprocArgs(out);
    for (auto _ : state) {
        if (qvbench::RunQuietly(args) != 0) {
            state.SkipWithError("xsltproc failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAnnotations);
}

// The seeded case, opened once for the whole-report passes.
std::string g_project;
std::unique_ptr<CLocalBinderDB> g_case;
std::shared_ptr<bnd::CReportCtlr> g_reports;

// One report from the case: rows, then the HTML file; its items, or -1.
int64_t WholeReport(const std::string& out) {
    CReportOptionsEx options = Options();
    CReportFilters filters;
    filters.bAllIssuesSelected = filters.bAllAuthorsSelected = true;
    filters.bIncludeQuickHits = filters.bIncludeAnnotsWithNoIssues = true;
    filters.dataGroup.SetAllNotes(true);
    const std::string guid = CBinderDB::CreateNewGuidString();
    if (!g_reports->RunReport(eReportAllAnnotations, guid, &options, &filters))
        return -1;
    CSearchResultSetFromDB rows(g_case.get(), guid, ReportContentFilter::kNoContentFilter, false, false);
    if (!g_reports->GenerateReportFile(eReportAllAnnotations, eSaveHtml, guid, &rows, &options, out, nullptr, false,
                                       false, nullptr))
        return -1;
    return rows.Count();
}

void BM_OursWholeReport(benchmark::State& state) {
    const std::string out = g_folder + "/whole.html";
    for (auto _ : state) {
        if (WholeReport(out) < 0) {
            state.SkipWithError("the report from the case failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAnnotations);
}

BENCHMARK(BM_OursGenerateFinalReport)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_Xsltproc)->Iterations(1)->Apply(qvbench::Repeated<3>);
BENCHMARK(BM_OursWholeReport)->Iterations(1)->Apply(qvbench::Repeated<3>);

void PrintSummary(const qvbench::SummaryReporter& r) {
    std::printf("\nresult XML of %d annotations to HTML with result.xsl (ms, median of 3; XML %.1f MB)\n",
                kAnnotations, std::filesystem::file_size(XmlPath()) / 1e6);
    r.PrintPair(44, "GenerateFinalReport", "xsltproc", "BM_OursGenerateFinalReport", "BM_Xsltproc");
    std::printf("spread: ours %s ms, xsltproc %s ms (bar: ratio at most 1.2)\n",
                qvbench::Spread("BM_OursGenerateFinalReport").c_str(), qvbench::Spread("BM_Xsltproc").c_str());
    const std::optional<double> whole = r.Find("BM_OursWholeReport");
    const std::optional<double> final = r.Find("BM_OursGenerateFinalReport");
    if (!whole) {
        std::printf("the whole report from the case: (not run)\n");
        return;
    }
    std::printf("the whole report from the case (%d annotations) to HTML: %.1f ms, median of 3; spread %s ms\n",
                kAnnotations, *whole, qvbench::Spread("BM_OursWholeReport").c_str());
    if (final && *whole > 0)
        std::printf("the final stage alone (above) is %.0f%% of it\n", 100.0 * *final / *whole);
}

// The case of the whole-report passes, seeded by dosselseed and opened as a
// local case, with its report controller registered as an opened case has
// it; its first report checked for every annotation and its output once.
bool PrepareCase() {
    const std::string seed = QV_DOSSELSEED;
    if (qvbench::RunQuietly({seed, "local", QV_CASE_TEMPLATE, g_folder + "/case", "Smith", "--annotations",
                             std::to_string(kAnnotations - 3)}) != 0) {
        std::fprintf(stderr, "dosselseed did not lay down the case\n");
        return false;
    }
    g_project = g_folder + "/case/Smith.qvp";
    g_case = std::make_unique<CLocalBinderDB>(CBinderDBConstruct{g_project, true});
    if (!g_case->Connect("", "", g_folder + "/case/Smith.mdf", kLocalCaseServer, true, g_project)) {
        std::fprintf(stderr, "the seeded case did not open\n");
        return false;
    }
    auto registry = ::GetObjectRegistry();
    if (!registry->Register(std::make_shared<CBinderDBShell>(g_case.get()), false) ||
        !registry->Register(bnd::MakeReportController(false), false) || !(g_reports = bnd::GetReportController())) {
        std::fprintf(stderr, "the report controller was not registered\n");
        return false;
    }
    const std::string out = g_folder + "/check-whole.html";
    const int64_t items = WholeReport(out);
    // The seeded case's own rows beside the added annotations: the quick
    // mark is an annotation too, and the key fact linked to the first one.
    std::printf("the whole report: %lld items, %zu bytes of HTML\n", static_cast<long long>(items),
                static_cast<size_t>(std::filesystem::file_size(out)));
    return items >= kAnnotations;
}

// The XML valid against the shipped DTD, and both sides writing HTML. The
// writer declares its documents standalone, which makes a validator given
// the external DTD hold the indenting blanks against it; as the style sheet
// tests do, a copy without the flag is validated.
bool Prepare() {
    if (!WriteResultXml()) {
        std::fprintf(stderr, "the result XML fixture has no item to repeat\n");
        return false;
    }
    std::string copy = ReadText(XmlPath());
    const std::string flag = " standalone=\"yes\"";
    if (const size_t at = copy.find(flag); at != std::string::npos && at < copy.find("?>"))
        copy.erase(at, flag.size());
    const std::string checked = g_folder + "/check.xml";
    std::ofstream(checked, std::ios::binary) << copy;
    if (qvbench::RunQuietly({"xmllint", "--noout", "--nonet", "--dtdvalid",
                             std::string(QV_REPORT_XML_DIR) + "/result2002_10_23.dtd", checked}) != 0) {
        std::fprintf(stderr, "the result XML does not validate against the shipped DTD\n");
        return false;
    }
    const std::string ours = g_folder + "/check-ours.html";
    const std::string theirs = g_folder + "/check-theirs.html";
    if (!CallEngine(ours) || qvbench::RunQuietly(XsltprocArgs(theirs)) != 0) {
        std::fprintf(stderr, "a side failed to make the report\n");
        return false;
    }
    const std::string a = ReadText(ours);
    const std::string b = ReadText(theirs);
    std::printf("output: ours %zu bytes, xsltproc %zu bytes%s\n", a.size(), b.size(),
                a == b ? ", the same" : ", they differ");
    return !a.empty() && !b.empty();
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/qvreporthtmlbench-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    g_folder = dir;
    CReportEngineEx::SetProgramXmlFolder(QV_REPORT_XML_DIR);
    // The report folders and the case's settings stay in the run's folder.
    setenv("TMPDIR", g_folder.c_str(), 1);
    setenv("QUOVELLA_REGISTRY_DIR", g_folder.c_str(), 1);
    int rc = 2;
    if (Prepare() && PrepareCase()) {
        int count = 0;
        std::vector<char*> args = qvbench::WithInterleaving(argc, argv, count);
        rc = qvbench::RunWithSummary(count, args.data(), qvbench::Median, PrintSummary);
    }
    g_reports.reset();
    ReleaseObjectRegistry();
    if (g_case && !g_case->Close())
        std::fprintf(stderr, "the seeded case did not close\n");
    g_case.reset();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);  // our own temporary folder
    return rc;
}
