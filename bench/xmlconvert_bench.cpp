// The XML converters on a 5,000-page transcript (25 lines a page, some of
// two rows), timed in one run: the program's own transcript XML of it
// through CXMLToPvxConverter and the finished transcript written from the
// result, against `xmllint --noout --valid` on the same document plus
// RewriteTranscriptFile of the transcript (a parse with validation and a
// transcript written, the peer's share of the same work); and the same
// pages as the case edition's transcript XML through CQvXMLToPvxConverter
// against `xmllint --noout` (the edition has no definitions) plus the same
// rewrite. Each case runs five times interleaved; the summary gives the
// median and the fastest-slowest spread, and the ratio ours / peer (the
// target is at most 1.5).
#include "import/converters/converters.h"

#include "bench/bench_report.h"
#include "transcript/sessionmgr.h"
#include "transcript/stream/auxdata.h"
#include "transcript/txfile.h"
#include "transcript/txkey.h"
#include "transcript/txpage.h"
#include "transcript/txwriter.h"
#include "transcript/txxml.h"
#include "util/xfile.h"
#include "util/xmldoc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace {

constexpr int kPages = 5000;

struct Workspace {
    std::string folder;
    std::string transcript;
    std::string xml;
    std::string edition;
};

std::string LineText(int p, int l)
{
    std::string text = l % 4 == 0 ? "     Q.  And where were you on the night of the " + std::to_string(p)
                                  : "     A.  I was at home with my family,  as I said & \"so\"";
    if (l % 7 == 3)
        text += "\n     continued on a second row";
    return text;
}

const Workspace& Files()
{
    static Workspace w = [] {
        Workspace made;
        char folder[] = "/tmp/bench_xmlconvert.XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        made.folder = folder;
        made.transcript = made.folder + "/tx.ptx";
        made.xml = made.folder + "/tx.xml";
        made.edition = made.folder + "/edition.xml";
        ::setenv("QUOVELLA_XML_DIR", QV_XML_DIR, 1);
        const std::string lumps = made.folder + "/tx.lumps";
        std::string edition = "<?xml version=\"1.0\"?>\n<Transcript TotalPages=\"5000\" Name=\"Deposition\" "
                              "Date=\"2010/12/31\">\n<TranscriptBody><FrontMatter/><Proceedings><Speech>\n";
        {
            CTXWriteFile writer;
            if (!writer.Create(lumps))
                std::abort();
            int absolute = 0;
            for (int p = 0; p < kPages; ++p) {
                CTranscriptPage page(static_cast<uint16_t>(p), static_cast<uint32_t>(p + 1));
                for (int l = 0; l < 25; ++l) {
                    const std::string text = LineText(p, l);
                    page.AddLine(static_cast<uint8_t>(l + 1), text, l == 0 ? "10:00:00" : "");
                    const size_t feed = text.find('\n');
                    edition += "<Line Number=\"" + std::to_string(l + 1) + "\" AbsNum=\"" + std::to_string(++absolute) +
                               "\"" + (l == 0 ? " TimeStamp=\"10:00:00\"" : "") + ">" +
                               XMLEscape(text.substr(0, feed)) + "</Line>\n";
                    if (feed != std::string::npos)
                        edition += "<Line AbsNum=\"" + std::to_string(++absolute) + "\">" +
                                   XMLEscape(text.substr(feed + 1)) + "</Line>\n";
                }
                if (!writer.WritePage(page))
                    std::abort();
                edition += "<pbreak Number=\"" + std::to_string(p + 1) + "\"/>\n";
            }
            if (!writer.Finish())
                std::abort();
        }
        edition += "</Speech></Proceedings></TranscriptBody></Transcript>\n";
        std::ofstream(made.edition, std::ios::binary) << edition;
        CTXAuxData aux;
        aux.szTitle = "Deposition";
        if (!WriteFinalFile(lumps, made.transcript, false, 1, aux, 0, "", true))
            std::abort();
        std::remove(lumps.c_str());
        CTXSessionMgr sessions;
        CTXFile* file = sessions.OpenSession(made.transcript);
        if (file == nullptr)
            std::abort();
        XFile out;
        if (!out.Open(made.xml, kXFileModeWrite))
            std::abort();
        CXmlFileStore store(out);
        CTXToXML toXml;
        if (!toXml.Convert(store, 0, *file) || !store.Flush() || !out.Close())
            std::abort();
        (void)sessions.CloseSession(file);
        return made;
    }();
    return w;
}

// Ours: the conversion and the finished transcript written from it.
template <class Converter>
bool ConvertAndFinish(const std::string& source)
{
    const Workspace& w = Files();
    CTXAuxData aux;
    CTXAnnotationList notes;
    CTXLineMap lineMap;
    CTXVideoRefList videos;
    CTXExhibitMap exhibits;
    Converter converter(&aux, &notes);
    if constexpr (std::is_same_v<Converter, CQvXMLToPvxConverter>)
        converter.SetMaps(&lineMap, &videos, &exhibits);
    // The converter's output is the whole (working) transcript.
    converter.SetSourceFile(source);
    converter.SetOutputFile(w.folder + "/ours.ptx");
    return converter.Convert() && converter.GetPageCount() == kPages;
}

// The peer: xmllint over the document, then the transcript rewritten.
bool PeerAndRewrite(const std::vector<std::string>& xmllint)
{
    const Workspace& w = Files();
    if (qvbench::RunQuietly(xmllint) != 0)
        return false;
    CTXAuxData aux;
    return RewriteTranscriptFile(w.transcript, CTranscriptKey(), w.folder + "/peer.ptx", CTranscriptKey(), false, true,
                                 1, aux, 0, std::string());
}

void BM_Xml_Ours(benchmark::State& state)
{
    for (auto _ : state)
        if (!ConvertAndFinish<CXMLToPvxConverter>(Files().xml))
            state.SkipWithError("conversion failed");
}

void BM_Xml_Peer(benchmark::State& state)
{
    for (auto _ : state)
        if (!PeerAndRewrite({"xmllint", "--noout", "--valid", "--nonet", "--path", QV_XML_DIR, Files().xml}))
            state.SkipWithError("xmllint or the rewrite failed");
}

void BM_Edition_Ours(benchmark::State& state)
{
    for (auto _ : state)
        if (!ConvertAndFinish<CQvXMLToPvxConverter>(Files().edition))
            state.SkipWithError("conversion failed");
}

void BM_Edition_Peer(benchmark::State& state)
{
    for (auto _ : state)
        if (!PeerAndRewrite({"xmllint", "--noout", "--nonet", Files().edition}))
            state.SkipWithError("xmllint or the rewrite failed");
}

BENCHMARK(BM_Xml_Ours)->Apply(qvbench::Repeated<5>)->Iterations(1);
BENCHMARK(BM_Xml_Peer)->Apply(qvbench::Repeated<5>)->Iterations(1);
BENCHMARK(BM_Edition_Ours)->Apply(qvbench::Repeated<5>)->Iterations(1);
BENCHMARK(BM_Edition_Peer)->Apply(qvbench::Repeated<5>)->Iterations(1);

void PrintSummary(const qvbench::SummaryReporter& r)
{
    std::printf("\nours / peer (wall-clock ms, median of the repetitions; spread fastest-slowest)\n");
    r.PrintPair(40, "transcript XML vs xmllint --valid + rewrite", "peer", "BM_Xml_Ours", "BM_Xml_Peer");
    std::printf("  spread ours %s, peer %s\n", qvbench::Spread("BM_Xml_Ours").c_str(),
                qvbench::Spread("BM_Xml_Peer").c_str());
    r.PrintPair(40, "edition XML vs xmllint + rewrite", "peer", "BM_Edition_Ours", "BM_Edition_Peer");
    std::printf("  spread ours %s, peer %s\n", qvbench::Spread("BM_Edition_Ours").c_str(),
                qvbench::Spread("BM_Edition_Peer").c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const int result = qvbench::RunWithSummary(argc, argv, qvbench::Median, PrintSummary, [] { Files(); });
    const std::string folder = Files().folder;
    for (const char* name : {"/tx.ptx", "/tx.xml", "/edition.xml", "/ours.ptx", "/peer.ptx"})
        std::remove((folder + name).c_str());
    ::rmdir(folder.c_str());
    return result;
}
