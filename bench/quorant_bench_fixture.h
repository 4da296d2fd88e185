// What the transcript-view benchmarks share: an offscreen application, the
// transcripts (25 lines of testimony a page) written once per size into a
// private folder, link sets, and the viewer's controller made over a file
// the way a transcript tab makes it (private copy, opened, controller,
// window). Header only; one program each, the main thread.
#pragma once

#include "bench/bench_report.h"

#include "bundle/translinks.h"
#include "adapters/ui/modal.h"
#include "ptxfixture.h"
#include "shell/optionscontroller.h"
#include "shellbase/txoptions.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpage.h"
#include "views/contentui.h"
#include "txview/txlinks.h"
#include "views/tests/linkset.h"
#include "views/viewertxui.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace qvbench {

inline std::string& Folder()
{
    static std::string folder;
    return folder;
}

// Page records of ordinary testimony; the word (when given) on line 12 of
// the page numbered wordPage.
inline ptxfixture::Page TestimonyPage(uint32_t number, const std::string& word = {})
{
    ptxfixture::Bytes record;
    const int lines = 25;
    ptxfixture::PutU16(record, lines);
    for (int i = 1; i <= lines; ++i) {
        std::string text = i % 2 ? "  Q.  And where were you on the night of the fourteenth?"
                                  : "  A.  I was at home with my family, as I said before.";
        if (i == 12 && !word.empty())
            text = "  A.  I saw the " + word + " by the door.";
        ptxfixture::PutU16(record, uint16_t(i));
        ptxfixture::PutU16(record, uint16_t(text.size()));
        record.insert(record.end(), text.begin(), text.end());
        record.push_back(0);
    }
    ptxfixture::Page page;
    page.pageNumber = number;
    page.record = record;
    return page;
}

// The offscreen application, a private folder, a registry of its own and
// message boxes answered at once. Call from Prepare.
inline void PrepareApplication(const char* name)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_FONT_DPI", "96", 1);
    setenv("QUOVELLA_XML_DIR", QV_XML_DIR, 1);
    char folder[] = "/tmp/quorant_bench.XXXXXX";
    if (!::mkdtemp(folder))
        std::abort();
    Folder() = folder;
    setenv("QUOVELLA_REGISTRY_DIR", (Folder() + "/registry").c_str(), 1);
    static int argc = 1;
    static std::string program = name;
    static char* argv[] = {program.data(), nullptr};
    static QApplication app(argc, argv);
    // Tabs open their copies through it, and the search client its path.
    static CTXSessionMgr sessions;
    SetSessionManager(&sessions);
    SetModalHook([](QDialog&) { return 1; });
}

// A transcript of pages (the word on the last page, or on the first when
// onFirst), written once per key.
inline const std::string& Transcript(uint32_t pages, const std::string& word = {}, bool onFirst = false)
{
    static std::map<std::string, std::string> made;
    const std::string key = std::to_string(pages) + word + (onFirst ? "f" : "l");
    std::string& path = made[key];
    if (path.empty()) {
        ptxfixture::Spec spec;
        for (uint32_t i = 0; i < pages; ++i) {
            const bool here = onFirst ? i == 0 : i + 1 == pages;
            spec.pages.push_back(TestimonyPage(i + 1, here ? word : std::string()));
        }
        path = Folder() + "/t" + key + ".ptx";
        if (!ptxfixture::WriteFile(path, ptxfixture::Build(spec, Folder())))
            std::abort();
    }
    return path;
}

// count links spread evenly over the pages, each over 1 to 3 lines.
inline std::shared_ptr<CTranscriptLinks> SpreadLinks(uint32_t pages, int count)
{
    std::vector<CTxLinkPosition> positions;
    for (int i = 0; i < count; ++i) {
        const int32_t page = int32_t(uint64_t(i) * pages / uint32_t(count));
        const int32_t line = i % 2 == 0 ? 3 : 15;
        const int32_t lines = 1 + i % 3;
        positions.push_back({page, line, 8, page, line + lines - 1, 24, "EX-" + std::to_string(i % 97)});
    }
    return qvtest::LinkSetOf(positions);
}

// A transcript tab's controller: the file copied to a private copy, the
// copy opened, the viewer's controller made over it (links from the set)
// and its window created in parent at the process zoom.
class ViewerTab {
public:
    ViewerTab(const std::string& path, QWidget& parent, std::shared_ptr<CTranscriptLinks> links = nullptr,
              IBaseContentDisplayRequest* display = nullptr)
        : m_copy(Folder() + "/copy" + std::to_string(++Serial()) + ".ptx")
    {
        std::filesystem::copy_file(path, m_copy, std::filesystem::copy_options::overwrite_existing);
        file = GetSessionManager()->OpenSession(m_copy);
        if (file == nullptr)
            std::abort();
        ui = std::make_unique<CViewerTxUI>(std::make_shared<CTXOptions>(), CContentId(1, "TX"), nullptr, file,
                                           display, nullptr, Folder(), [links](const CContentId&) { return links; });
        ui->SetTranscriptPath(m_copy);
        ui->Create(&parent, file, "", parent.rect(), 0, 0, 0x40300000);
        ui->Show(true);
    }
    ~ViewerTab()
    {
        // The controller gives the copy back to the session manager.
        ui.reset();
        ::unlink(m_copy.c_str());
    }
    // Renders the client area now (the first paint).
    void Paint() { ui->GetClientWidget()->grab(); }

    std::unique_ptr<CViewerTxUI> ui;
    CTXFile* file = nullptr;

private:
    static int& Serial()
    {
        static int serial = 0;
        return serial;
    }
    std::string m_copy;
};

// Every page of the file decoded once: what any first look at a transcript
// costs at least.
inline bool ReadEveryPage(const std::string& path)
{
    CTXFile file;
    if (!file.Open(path, ""))
        return false;
    int32_t widest = 0;
    for (uint32_t i = 0; i < file.GetPageCount(); ++i) {
        CTranscriptPage* page = file.GetPage(i);
        if (!page)
            return false;
        widest = std::max(widest, page->GetMaxTextWidth());
        file.ReleasePage(page);
    }
    benchmark::DoNotOptimize(widest);
    return true;
}

inline void RemoveFolder()
{
    if (!Folder().empty())
        std::filesystem::remove_all(Folder());
}

}  // namespace qvbench
