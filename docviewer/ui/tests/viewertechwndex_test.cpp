// The extended window: its page and word information made from the kit's
// exports (the stand-in writes them), their temporary files removed on
// every path, the owner told of a loaded document, and copy with citation.
#include "docviewer/ui/viewertechwndex.h"

#include "../../tests/kitstandin.h"
#include "../../tests/vtfixture.h"
#include "docviewer/viewertechkit.h"
#include "docviewer/viewertechpageinfo.h"
#include "docviewer/viewertechwordinfo.h"
#include "fakeviewer.h"
#include "testsupport/logwatch.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fakeviewer::CFakeViewer;

struct COwner : IViewerTechWndExNotifier {
    bool OnDocumentLoaded() override
    {
        ++loaded;
        return true;
    }
    int loaded = 0;
};

// Six pages of two paragraphs, offsets from 1.
vtfixture::SDocument SixPages()
{
    std::vector<vtfixture::SPage> pages;
    for (int p = 1; p <= 6; ++p)
        pages.push_back({{"Page " + std::to_string(p) + " opens here. ", "And it ends there. "}, "", ""});
    return vtfixture::MakeDocument(pages);
}

class CWndExFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = SixPages();
        kitstandin::Reset({doc.pageXml, {{kDACharSetGuess, doc.wordXml}}, {}, 0});
        source = fs::temp_directory_path() / ("vtwndex-" + std::to_string(::getpid()) + ".doc");
        std::ofstream(source) << "a document";
        wnd = std::make_unique<CViewerTechWndEx>(&owner);
        ASSERT_TRUE(wnd->Create(nullptr, nullptr, kSccVwStyleChild, QRect(0, 0, 640, 480), nullptr, 5));
    }
    void TearDown() override
    {
        wnd.reset();
        fs::remove(source);
    }

    void Open()
    {
        wnd->ViewFile(source.string());
        wnd->WaitUntilDocumentLoaded();
    }

    // The folders the exports wrote into, in order.
    std::vector<fs::path> ExportFolders() const
    {
        std::vector<fs::path> out;
        for (const std::string& call : kitstandin::Calls())
            if (call.rfind("EXOpenExport ", 0) == 0) {
                const fs::path folder = fs::path(call.substr(call.find(' ', 13) + 1)).parent_path();
                if (out.empty() || out.back() != folder)
                    out.push_back(folder);
            }
        return out;
    }

    void Select(uint32_t a, uint32_t b)
    {
        fake.anchor = a;
        fake.selectionEnd = b;
    }

    CVTScopedKitFolder kitFolder{QV_TESTKIT_DIR};
    CFakeViewer fake;
    vtfixture::SDocument doc;
    fs::path source;
    COwner owner;
    std::unique_ptr<CViewerTechWndEx> wnd;
};

TEST_F(CWndExFixture, ShowingADocumentAttachesItsInformationsInAPrivateFolder)
{
    Open();
    EXPECT_EQ(owner.loaded, 1);
    ASSERT_NE(wnd->GetPageInfo(), nullptr);
    ASSERT_NE(wnd->GetWordInfo(), nullptr);
    EXPECT_EQ(wnd->GetPageInfo()->GetPageCount(), 6u);
    // The fake viewer holds no text: this comes from the word information.
    EXPECT_EQ(wnd->GetText(doc.paragraphs[0].first, doc.paragraphs[0].first + 4), "Page");

    const std::vector<fs::path> folders = ExportFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_NE(folders[0], fs::temp_directory_path());
    EXPECT_EQ((fs::status(folders[0]).permissions() & fs::perms::all), fs::perms::owner_all);

    // Another document without closing the first: the first one's
    // informations and files go.
    const CViewerTechPageInfo* first = wnd->GetPageInfo();
    Open();
    ASSERT_EQ(ExportFolders().size(), 2u);
    EXPECT_FALSE(fs::exists(ExportFolders()[0]));
    EXPECT_TRUE(fs::exists(ExportFolders()[1]));
    EXPECT_NE(wnd->GetPageInfo(), nullptr);
    (void)first;

    wnd->CloseFile();
    EXPECT_EQ(wnd->GetPageInfo(), nullptr);
    EXPECT_EQ(wnd->GetWordInfo(), nullptr);
    EXPECT_FALSE(fs::exists(ExportFolders()[1]));
    wnd->CloseFile();  // a second close does nothing more
    EXPECT_EQ(wnd->GetPageInfo(), nullptr);
}

TEST_F(CWndExFixture, InformationsThatCannotBeMadeLeaveTheDocumentShown)
{
    struct SCase {
        kitstandin::SScript script;
        const char* logged;
    };
    const SCase cases[] = {
        {{doc.pageXml, {{kDACharSetGuess, "<document><p offset=\"1\"><r>broken"}}, {}, 0},
         "Unable to create files for Viewer Technology file"},
        {{doc.pageXml, {{kDACharSetGuess, doc.wordXml}}, "EXRunExport", kKitFileWriteFailed},
         "Unable to create files for Viewer Technology file"},
    };
    for (const SCase& c : cases) {
        kitstandin::Reset(c.script);
        qvtest::LogWatch log(2);
        Open();
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        EXPECT_EQ(wnd->GetPageInfo(), nullptr);
        EXPECT_EQ(wnd->GetWordInfo(), nullptr);
        EXPECT_EQ(wnd->GetFilePath(), source.string());
        for (const fs::path& folder : ExportFolders())
            EXPECT_FALSE(fs::exists(folder)) << folder;
    }
}

TEST_F(CWndExFixture, CopyWithCitation)
{
    Open();
    const auto page = [&](int p) { return doc.bodies[static_cast<size_t>(p - 1)]; };
    struct SCase {
        const char* title;
        uint32_t start;
        uint32_t end;
        const char* citation;
    };
    const SCase cases[] = {
        {"Exhibit 12", page(5).first + 1, page(5).first + 6, "(Exhibit 12 at 5.)"},
        {"Exhibit 12", page(3).first, page(4).first, "(Exhibit 12 at 3.)"},
        {"Exhibit 12", page(3).first, page(4).first + 4, "(Exhibit 12 at 3-4.)"},
        {"", page(2).first, page(2).first + 4, ""},
    };
    for (const SCase& c : cases) {
        wnd->SetCitationTitle(c.title);
        Select(c.start, c.end);
        const std::string text = wnd->GetText(c.start, c.end);
        const std::string expected = *c.citation ? text + "\r\n\r\n" + c.citation + "\r\n\r\n" : text;
        EXPECT_EQ(wnd->GetSelectionTextWithCitation(), expected) << c.start << ".." << c.end;
    }
    wnd->SetCitationTitle("Exhibit 12");
    Select(page(5).first, page(5).first + 4);
    wnd->CopySelectionToClipboardWithCitation();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Page\r\n\r\n(Exhibit 12 at 5.)\r\n\r\n");
}

}  // namespace
