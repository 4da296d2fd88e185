// The navigation trees' hot paths, each against the same work at a tenth of
// the size (a linear path has ratio 10, n log n about 14):
//   - the Documents tree loading a bundle of 5,000 exhibits against 500,
//     until painted (target at most 15; n log n alone is 13.7);
//   - the transcript tree loading 2,000 transcripts against 200 (at most 15);
//   - 1,000 transcripts arriving one by one as the bundle's transcript-added
//     events against 100 (at most 15): each found by id, placed and selected;
//   - a document linked from 200 transcripts removed, every exhibits folder
//     and document folder expanded, against 20 (at most 15): each
//     transcript's links to it removed (as the removal does, through the
//     link documents and their events), then the document-removed event;
//     beside it the trees' part alone (the events, the link documents
//     already rewritten), which the link documents' saves would hide.
// The trees are shown (offscreen), as in the program; the bundles lie on
// a RAM disk when there is one. Medians of three runs, with the fastest and
// slowest, in real and in CPU time (the machine is shared).
#include "bench/bench_report.h"

#include "bundle/bundleevents.h"
#include "bundle/bundlemanager.h"
#include "bundle/pubbundle.h"
#include "bundle/translinks.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/profile.h"
#include "ptxfixture.h"
#include "shell/appmanager.h"
#include "shell/doctree.h"
#include "shell/quorantapp.h"
#include "shell/txtree.h"
#include "transcript/txpoint.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRepetitions = 3;

std::string g_root;

// Sizes: documents, transcripts loaded, transcripts added, transcripts
// linked to the removed document.
constexpr int kDocsSmall = 500, kDocsLarge = 5000;
constexpr int kTxSmall = 200, kTxLarge = 2000;
constexpr int kAddSmall = 100, kAddLarge = 1000;
constexpr int kLinkedSmall = 20, kLinkedLarge = 200;

constexpr char kRemovedDoc[] = "doc-removed";
constexpr char kKeptDoc[] = "doc-kept";

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "trees bench: %s\n", what);
    std::abort();
}

// Ids that do not follow the titles' order, so that loads really sort.
std::string Scrambled(char prefix, int i)
{
    char text[16];
    std::snprintf(text, sizeof text, "%c%08x", prefix, unsigned(uint32_t(i) * 2654435761u));
    return text;
}
std::string TranscriptGuid(int i) { return Scrambled('t', i); }
std::string ExhibitGuid(int i) { return Scrambled('x', i); }

// The bundle document's text of one transcript and one exhibit as the
// bundle writes them, with markers where each copy differs.
struct Prototype {
    std::string head, transcript, middle, exhibit, tail;
};

const Prototype& BundlePrototype()
{
    static Prototype proto;
    if (!proto.head.empty())
        return proto;
    const std::string path = g_root + "/proto.xml";
    CPubBundle bundle;
    if (!bundle.SetDocumentPath(path))
        Fail("prototype bundle not written");
    CPubBundleTranscript tx;
    tx.strGuid = "tx-proto-guid";
    tx.nPID = 1;
    tx.strName = "TX-PROTO-NAME";
    tx.strPath = ".\\Transcripts\\tx-proto-guid.ptx";
    tx.strPathType = "RELATIVE";
    tx.date = COleDateTime(2020, 1, 2, 0, 0, 0);
    CPubBundleExhibit ex;
    ex.strGuid = "ex-proto-guid";
    ex.strExhibitTitle = "EX-PROTO-TITLE";
    ex.date = COleDateTime(2021, 3, 4, 0, 0, 0);
    ex.SetImage(true);
    CPubBundleLocator locator;
    locator.strPath = ".\\Exhibits\\ex-proto-guid.pex";
    locator.strPathType = "RELATIVE";
    ex.AddLocator(locator);
    if (!bundle.AddTranscript(tx) || !bundle.AddExhibit(ex))
        Fail("prototype records not added");
    const std::string text = ReadText(path);
    const size_t txAt = text.find("<BundleTranscript");
    const size_t txEnd = text.find("</BundleTranscript>");
    const size_t exAt = text.find("<BundlePortableExhibit");
    const size_t exEnd = text.find("</BundlePortableExhibit>");
    if (txAt == std::string::npos || txEnd == std::string::npos || exAt == std::string::npos ||
        exEnd == std::string::npos || !(txAt < txEnd && txEnd < exAt && exAt < exEnd))
        Fail("prototype bundle document not understood");
    const size_t txStop = txEnd + std::string("</BundleTranscript>").size();
    const size_t exStop = exEnd + std::string("</BundlePortableExhibit>").size();
    proto.head = text.substr(0, txAt);
    proto.transcript = text.substr(txAt, txStop - txAt);
    proto.middle = text.substr(txStop, exAt - txStop);
    proto.exhibit = text.substr(exAt, exStop - exAt);
    proto.tail = text.substr(exStop);
    if (proto.transcript.find(" ID=\"L-1\"") == std::string::npos ||
        proto.exhibit.find(" ID=\"L-2\"") == std::string::npos)
        Fail("prototype locator ids not found");
    return proto;
}

// One transcript file, linked under every transcript's name.
const std::string& TranscriptFile()
{
    static std::string path;
    if (path.empty()) {
        ptxfixture::Spec spec;
        for (uint32_t i = 0; i < 5; ++i)
            spec.pages.push_back(ptxfixture::QaPage(i + 1, 25, true));
        path = g_root + "/one.ptx";
        if (!ptxfixture::WriteFile(path, ptxfixture::Build(spec, g_root)))
            Fail("transcript not written");
    }
    return path;
}

// A bundle document of `transcripts` transcripts (each with its file) and
// the given exhibits, opened in place (a document not named bundle.xml is
// edited where it lies); its path.
std::string MakeBundle(const std::string& name, int transcripts, const std::vector<std::string>& exhibitGuids)
{
    const Prototype& proto = BundlePrototype();
    const std::string folder = g_root + "/" + name;
    for (const std::string& sub : {folder, folder + "/Transcripts", folder + "/Links", folder + "/Exhibits"})
        if (::mkdir(sub.c_str(), 0700) != 0)
            Fail("bundle folder not made");
    std::string text = proto.head;
    int locator = 0;
    for (int i = 0; i < transcripts; ++i) {
        const std::string guid = TranscriptGuid(i);
        std::string element = ReplaceAll(proto.transcript, "tx-proto-guid", guid);
        element = ReplaceAll(element, "TX-PROTO-NAME", "Deposition " + std::to_string(10000 + i));
        element = ReplaceAll(element, " PID=\"1\"", " PID=\"" + std::to_string(i + 1) + "\"");
        element = ReplaceAll(element, " ID=\"L-1\"", " ID=\"L-" + std::to_string(++locator) + "\"");
        text += element;
        if (::link(TranscriptFile().c_str(), (folder + "/Transcripts/" + guid + ".ptx").c_str()) != 0)
            Fail("transcript file not linked");
    }
    text += proto.middle;
    for (size_t i = 0; i < exhibitGuids.size(); ++i) {
        std::string element = ReplaceAll(proto.exhibit, "ex-proto-guid", exhibitGuids[i]);
        element = ReplaceAll(element, "EX-PROTO-TITLE", "Exhibit " + std::to_string(10000 + i));
        element = ReplaceAll(element, " ID=\"L-2\"", " ID=\"L-" + std::to_string(++locator) + "\"");
        text += element;
    }
    text += proto.tail;
    const std::string path = folder + "/bench.xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::map<std::string, std::string>& Bundles()
{
    static std::map<std::string, std::string> made;
    return made;
}

CBundleManager& Manager() { return *CBundleManager::GetInstance(); }

void Open(const std::string& key)
{
    const std::string& path = Bundles().at(key);
    CPubBundle* bundle = Manager().GetCurrentBundle();
    if (bundle->GetDocumentPath() == path)
        return;
    bundle->SetModified(false);  // what a run changed is not kept
    if (!Manager().OpenBundle(path))
        Fail("bundle not opened");
}

struct Sender : CEventProducer {
    std::string ProducerName() const override { return "TreesBench"; }
};

// A tree in a shown window.
template <class Tree>
struct Shown {
    explicit Shown(Tree* made) : tree(made)
    {
        window.resize(320, 700);
        if (!tree->Create(&window, 59648, WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT |
                                              TVS_SHOWSELALWAYS | TVS_INFOTIP))
            Fail("tree not created");
        tree->setGeometry(0, 0, 320, 700);
        window.show();
        QApplication::processEvents();
    }
    QWidget window;
    Tree* tree;
};

void Settle() { QApplication::processEvents(); }

void BM_DocumentsLoad(benchmark::State& state)
{
    Open("docs" + std::to_string(state.range(0)));
    Shown<CDocNavTreeCtrl> shown(new CDocNavTreeCtrl(1));
    for (auto _ : state) {
        shown.tree->OpenProject();
        Settle();
        state.PauseTiming();
        shown.tree->DeleteAllItems();
        Settle();
        state.ResumeTiming();
    }
}

void BM_TranscriptsLoad(benchmark::State& state)
{
    Open("load" + std::to_string(state.range(0)));
    Shown<CTxNavTreeCtrl> shown(new CTxNavTreeCtrl);
    for (auto _ : state) {
        shown.tree->LoadTranscripts();
        Settle();
        state.PauseTiming();
        shown.tree->DeleteAllItems();
        Settle();
        state.ResumeTiming();
    }
}

void BM_TranscriptsAdded(benchmark::State& state)
{
    Open("add" + std::to_string(state.range(0)));
    Shown<CTxNavTreeCtrl> shown(new CTxNavTreeCtrl);
    // The events the bundle sends as each transcript is added, in its
    // record order (not the titles').
    std::vector<std::unique_ptr<CPubBundleEvent>> events;
    for (const auto& [guid, record] : Manager().GetCurrentBundle()->GetTranscripts()) {
        auto event = std::make_unique<CPubBundleEvent>(BundleEvent::kSourceBundle, BundleEvent::kTranscriptAdded);
        event->SetTranscript(record);
        events.push_back(std::move(event));
    }
    for (auto _ : state) {
        for (const auto& event : events)
            Manager().Fire(event.get());
        Settle();
        state.PauseTiming();
        if (shown.tree->topLevelItemCount() != int(events.size()))
            state.SkipWithError("not every transcript was added");
        shown.tree->DeleteAllItems();
        Settle();
        state.ResumeTiming();
    }
}

// Each transcript links twice to the document that goes (unless it is gone)
// and once to one that stays.
void WriteLinks(int transcripts, bool withRemoved = true)
{
    const CTranscriptRange ranges[] = {
        {CTranscriptPoint(0, 2, 0), CTranscriptPoint(0, 2, 5)},
        {CTranscriptPoint(1, 3, 0), CTranscriptPoint(1, 3, 4)},
        {CTranscriptPoint(2, 4, 0), CTranscriptPoint(2, 4, 6)},
    };
    for (int i = 0; i < transcripts; ++i) {
        const CContentId tx(i + 1, TranscriptGuid(i));
        CTranscriptLinkList list;
        CTranscriptLinks set;
        set.SetGuid(tx.GetIdText());
        for (int r = withRemoved ? 0 : 2; r < 3; ++r) {
            CTranscriptLink link;
            link.SetExhibitId(r < 2 ? kRemovedDoc : kKeptDoc);
            link.SetStartPoint(ranges[r].GetStart());
            link.SetEndPoint(ranges[r].GetEnd());
            if (!set.AddLink(link))
                Fail("link not made");
        }
        if (!list.AddLinks(set) || !list.SaveAs(Manager().GetTranscriptLinksPath(tx)))
            Fail("links not written");
    }
}

void ExpandAll(CTxNavTreeCtrl& tree, HTREEITEM entry, int levels)
{
    if (levels == 0)
        return;
    tree.Expand(entry, TVE_EXPAND);
    for (int i = 0; i < entry->childCount(); ++i)
        ExpandAll(tree, entry->child(i), levels - 1);
}

// The tree shown with every transcript, exhibits folder and document folder
// expanded, over link documents that link each transcript to the document.
void ExpandedTree(CTxNavTreeCtrl& tree, int transcripts, const CPubBundleExhibit& removed)
{
    CPubBundle* bundle = Manager().GetCurrentBundle();
    CPubBundleExhibit present;
    if (!bundle->GetExhibit(CContentId(0, kRemovedDoc), present) && !bundle->AddExhibit(removed))
        Fail("document not put back");
    WriteLinks(transcripts);
    tree.DeleteAllItems();
    tree.LoadTranscripts();
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        ExpandAll(tree, tree.topLevelItem(i), 3);
    Settle();
}

// Every exhibits folder is left with the kept document alone.
bool KeptInStep(CTxNavTreeCtrl& tree)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        HTREEITEM exhibits = tree.topLevelItem(i)->child(0);
        if (!exhibits || exhibits->childCount() != 1 || tree.GetItemText(exhibits) != "Exhibits (1 item)")
            return false;
    }
    return true;
}

// The record as the bundle was made (a repetition removes it).
const CPubBundleExhibit& RemovedRecord(int transcripts)
{
    static std::map<int, CPubBundleExhibit> records;
    if (!records.count(transcripts) &&
        !Manager().GetCurrentBundle()->GetExhibit(CContentId(0, kRemovedDoc), records[transcripts]))
        Fail("no document to remove");
    return records.at(transcripts);
}

// The removal as the user waits for it: the links go through the link
// documents (each saved, which sends its event), then the document event.
void BM_DocumentRemoved(benchmark::State& state)
{
    const int transcripts = int(state.range(0));
    Open("linked" + std::to_string(transcripts));
    const CPubBundleExhibit& removed = RemovedRecord(transcripts);
    Shown<CTxNavTreeCtrl> shown(new CTxNavTreeCtrl);
    const CContentId document(0, kRemovedDoc);
    Sender sender;
    for (auto _ : state) {
        state.PauseTiming();
        ExpandedTree(*shown.tree, transcripts, removed);
        state.ResumeTiming();

        for (int i = 0; i < transcripts; ++i) {
            const CContentId tx(i + 1, TranscriptGuid(i));
            std::unique_ptr<CTranscriptLinkList> list;
            if (!Manager().GetTranscriptLinkList(tx, list, false) || list->RemoveLinks(tx, document) != 2) {
                state.SkipWithError("links not removed");
                break;
            }
        }
        CPubBundleDocumentEvent gone(BundleEvent::kDocRemoved, &removed, document);
        sender.Fire(&gone);
        Settle();

        state.PauseTiming();
        if (!KeptInStep(*shown.tree))
            state.SkipWithError("an exhibits folder was not kept in step");
        state.ResumeTiming();
    }
}

// The trees' part alone: the link documents are rewritten first (not
// timed), then the events the removal sends reach the tree.
void BM_DocumentRemovedEvents(benchmark::State& state)
{
    const int transcripts = int(state.range(0));
    Open("linked" + std::to_string(transcripts));
    const CPubBundleExhibit& removed = RemovedRecord(transcripts);
    Shown<CTxNavTreeCtrl> shown(new CTxNavTreeCtrl);
    const CContentId document(0, kRemovedDoc);
    Sender sender;
    for (auto _ : state) {
        state.PauseTiming();
        ExpandedTree(*shown.tree, transcripts, removed);
        WriteLinks(transcripts, false);
        state.ResumeTiming();

        for (int i = 0; i < transcripts; ++i) {
            CMultiPubLinkEvent event(BundleEvent::kLinksRemoved, CContentId(i + 1, TranscriptGuid(i)), document, {});
            sender.Fire(&event);
        }
        CPubBundleDocumentEvent gone(BundleEvent::kDocRemoved, &removed, document);
        sender.Fire(&gone);
        Settle();

        state.PauseTiming();
        if (!KeptInStep(*shown.tree))
            state.SkipWithError("an exhibits folder was not kept in step");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_DocumentsLoad)->Arg(kDocsSmall)->Iterations(kDocsLarge / kDocsSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_DocumentsLoad)->Arg(kDocsLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_TranscriptsLoad)->Arg(kTxSmall)->Iterations(kTxLarge / kTxSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_TranscriptsLoad)->Arg(kTxLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_TranscriptsAdded)->Arg(kAddSmall)->Iterations(kAddLarge / kAddSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_TranscriptsAdded)->Arg(kAddLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_DocumentRemoved)->Arg(kLinkedSmall)->Iterations(kLinkedLarge / kLinkedSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_DocumentRemoved)->Arg(kLinkedLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_DocumentRemovedEvents)->Arg(kLinkedSmall)->Iterations(kLinkedLarge / kLinkedSmall)->Apply(qvbench::Repeated<kRepetitions>);
BENCHMARK(BM_DocumentRemovedEvents)->Arg(kLinkedLarge)->Iterations(1)->Apply(qvbench::Repeated<kRepetitions>);

// CPU times of the repetitions' aggregates, beside the real times that
// qvbench::Median keeps: the machine is shared, so both are printed.
std::map<std::string, double>& CpuAggregates()
{
    static std::map<std::string, double> aggregates;
    return aggregates;
}

std::optional<double> MedianKeepingCpu(const qvbench::Run& run)
{
    if (!run.error_occurred && run.iterations > 0 && !run.aggregate_name.empty())
        CpuAggregates()[run.benchmark_name()] = run.GetAdjustedCPUTime();
    return qvbench::Median(run);
}

std::optional<double> CpuAggregate(const std::string& name, const char* aggregate)
{
    for (const auto& [runName, value] : CpuAggregates())
        if (runName.starts_with(name + "/") && runName.ends_with(std::string("_") + aggregate))
            return value;
    return std::nullopt;
}

void PrintScaling(const qvbench::SummaryReporter& r, const char* title, const std::string& bench, int small,
                  int large)
{
    const std::string a = bench + "/" + std::to_string(small);
    const std::string b = bench + "/" + std::to_string(large);
    const auto smallTime = r.Find(a);
    const auto largeTime = r.Find(b);
    if (!smallTime || !largeTime) {
        std::printf("%-44s (not run)\n", title);
        return;
    }
    std::printf("%-44s real %5d: %8.2f ms (%s)  %5d: %8.2f ms (%s)  ratio %.2f (target <= 15)\n", title, small,
                *smallTime, qvbench::Spread(a).c_str(), large, *largeTime, qvbench::Spread(b).c_str(),
                qvbench::Ratio(*largeTime, *smallTime));
    const auto cpu = [](const std::string& name) {
        const auto median = CpuAggregate(name, "median");
        const auto lo = CpuAggregate(name, "min");
        const auto hi = CpuAggregate(name, "max");
        char text[96];
        std::snprintf(text, sizeof text, "%8.2f ms (%.1f-%.1f)", median.value_or(0), lo.value_or(0), hi.value_or(0));
        return std::pair(median.value_or(0), std::string(text));
    };
    const auto [smallCpu, smallText] = cpu(a);
    const auto [largeCpu, largeText] = cpu(b);
    std::printf("%-44s  cpu %5d: %s  %5d: %s  ratio %.2f\n", "", small, smallText.c_str(), large, largeText.c_str(),
                qvbench::Ratio(largeCpu, smallCpu));
}

void Prepare()
{
    // In memory where there is a RAM disk: the link documents' saves and the
    // temporary copies the XML layer makes would put the shared disk's
    // noise over the trees' figures.
    struct stat shm {};
    char folder[64];
    std::snprintf(folder, sizeof folder, "%s/qvbench-trees-XXXXXX",
                  ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm" : "/tmp");
    if (::mkdtemp(folder) == nullptr)
        Fail("no folder");
    g_root = folder;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_FONT_DPI", "96", 1);
    ::setenv("QUOVELLA_XML_DIR", QV_XML_DIR, 1);
    ::setenv("QUOVELLA_REGISTRY_DIR", (g_root + "/registry").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    ::setenv("TMPDIR", g_root.c_str(), 1);
    static int argc = 1;
    static char name[] = "bench_trees";
    static char* argv[] = {name, nullptr};
    // Ended in main, before the statics go.
    new QApplication(argc, argv);
    SetModalHook([](QDialog&) { return 1; });
    CQuorantAppSteps steps;
    steps.SetRegistryKey(kProfileRegistryKey);
    steps.StartBundleManager();
    CPublisherAppManager::GetInstance()->SetViewerEdition(true);
    SetApplicationProfile(kProfileRegistryKey, "TreesBench");

    auto exhibits = [](int count) {
        std::vector<std::string> guids;
        for (int i = 0; i < count; ++i)
            guids.push_back(ExhibitGuid(i));
        return guids;
    };
    for (int n : {kDocsSmall, kDocsLarge})
        Bundles()["docs" + std::to_string(n)] = MakeBundle("docs" + std::to_string(n), 0, exhibits(n));
    for (int n : {kTxSmall, kTxLarge})
        Bundles()["load" + std::to_string(n)] = MakeBundle("load" + std::to_string(n), n, {});
    for (int n : {kAddSmall, kAddLarge})
        Bundles()["add" + std::to_string(n)] = MakeBundle("add" + std::to_string(n), n, {});
    for (int n : {kLinkedSmall, kLinkedLarge})
        Bundles()["linked" + std::to_string(n)] =
            MakeBundle("linked" + std::to_string(n), n, {kRemovedDoc, kKeptDoc, ExhibitGuid(1)});
}

}  // namespace

int main(int argc, char** argv)
{
    const int rc = qvbench::RunWithSummary(
        argc, argv, MedianKeepingCpu,
        [](const qvbench::SummaryReporter& r) {
            std::printf("\nNavigation trees, median of %d (fastest-slowest), ms a pass, real and CPU\n", kRepetitions);
            PrintScaling(r, "Documents tree load (n log n: 13.7)", "BM_DocumentsLoad", kDocsSmall, kDocsLarge);
            PrintScaling(r, "Transcript tree load", "BM_TranscriptsLoad", kTxSmall, kTxLarge);
            PrintScaling(r, "Transcripts added by bundle events", "BM_TranscriptsAdded", kAddSmall, kAddLarge);
            PrintScaling(r, "Document linked from n transcripts removed", "BM_DocumentRemoved", kLinkedSmall,
                         kLinkedLarge);
            PrintScaling(r, "  the same, the trees' part alone", "BM_DocumentRemovedEvents", kLinkedSmall,
                         kLinkedLarge);
        },
        Prepare);
    std::fflush(stdout);
    CBundleManager::DeleteInstance();
    delete qApp;
    if (!g_root.empty())
        qvbench::RunQuietly({"rm", "-rf", g_root});
    return rc;
}
