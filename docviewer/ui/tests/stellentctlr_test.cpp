// The bundle exporter's viewer controller over a fake of the kit's viewer:
// a package opens once however often it is asked for, its page markup on
// request, pages are drawn with the ranges asked for and no others, and a
// document being removed (code 28 of the controller's sources) is let go.
#include "docviewer/ui/stellentctlr.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "docviewer/tests/vtfixture.h"
#include "docviewer/viewertechpages.h"
#include "adapters/docview/docviewkit.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/eventbus.h"
#include "docviewer/ui/tests/fakeviewer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class CTestProducer : public CEventProducer {
public:
    std::string ProducerName() const override { return "StellentCtlrTest"; }
};

class StellentCtlrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_packages["one"] = MakePackage("one", {{{"First page of one."}, "", ""}, {{"Second page."}, "", ""}});
        m_packages["two"] = MakePackage("two", {{{"Only page of two."}, "", ""}});
        bnd::CStellentCtlr::SetExhibitPathLookup([this](const CContentId& id) {
            auto found = m_packages.find(id.GetIdText());
            return found != m_packages.end() ? found->second : std::string();
        });
        m_controller = bnd::CStellentCtlr::GetInstance();
        ASSERT_NE(m_controller, nullptr);
    }
    void TearDown() override
    {
        bnd::CStellentCtlr::DestroyInstance();
        bnd::CStellentCtlr::SetExhibitPathLookup({});
    }

    std::string MakePackage(const std::string& name, const std::vector<vtfixture::SPage>& pages)
    {
        const vtfixture::SDocument xml = vtfixture::MakeDocument(pages);
        std::string text;
        for (const vtfixture::SPage& page : pages)
            for (const std::string& paragraph : page.paragraphs)
                text += paragraph + " ";
        const std::string native = m_dir.Path() + "/" + name + ".txt";
        const std::string pageXml = m_dir.Path() + "/" + name + "-PAGEML.xml";
        const std::string wordXml = m_dir.Path() + "/" + name + "-words.xml";
        qvtest::WriteText(native, text);
        qvtest::WriteText(pageXml, xml.pageXml);
        qvtest::WriteText(wordXml, xml.wordXml);
        const std::string pex = m_dir.Path() + "/" + name + ".pex";
        CPexAuxData aux;
        EXPECT_EQ(CPEXFileFactory::ConstructStellantPEXFile(pex, native, uint32_t(pages.size()), &aux, pageXml, wordXml),
                  kPexBuildOk);
        return pex;
    }

    qvtest::TempDir m_dir;
    fakeviewer::CFakeKitViewer m_viewer{QV_TESTKIT_DIR};
    std::map<std::string, std::string> m_packages;
    bnd::CStellentCtlr* m_controller = nullptr;
};

TEST_F(StellentCtlrTest, APackageOpensOnceAndItsPagesLoadWhenAsked)
{
    EXPECT_EQ(m_viewer.windows, 1);
    ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, false));
    EXPECT_EQ(m_viewer.viewed.size(), 1u);
    EXPECT_EQ(m_controller->GetCurrentDocument(), m_packages["one"]);
    EXPECT_EQ(m_controller->GetPages(), nullptr);

    // The same exhibit again, now with its pages: nothing reopens.
    ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, true));
    EXPECT_EQ(m_viewer.viewed.size(), 1u);
    ASSERT_NE(m_controller->GetPages(), nullptr);
    EXPECT_EQ(m_controller->GetPages()->GetPageCount(), 2u);

    // Another exhibit closes the first and forgets its pages.
    ASSERT_TRUE(m_controller->SetCurrentDocument("two", 1, false));
    EXPECT_EQ(m_viewer.viewed.size(), 2u);
    EXPECT_EQ(m_viewer.Count(kVwCloseFile), 1);
    EXPECT_EQ(m_controller->GetPages(), nullptr);

    // Only bundle documents.
    EXPECT_FALSE(m_controller->SetCurrentDocument("one", 0, true));
    EXPECT_EQ(m_viewer.viewed.size(), 2u);
    EXPECT_EQ(m_controller->GetCurrentDocument(), m_packages["two"]);
}

TEST_F(StellentCtlrTest, APageIsDrawnWithTheRangesOfThisCallOnly)
{
    ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, false));
    const uint32_t colour = 0x0000FFFF;
    TXGlobalHandle first = m_controller->GetAnnotatedBitmap(0, colour, {{2, 5}, {8, 12}}, 96);
    EXPECT_NE(first, nullptr);
    ASSERT_EQ(m_viewer.added.size(), 2u);
    EXPECT_EQ(m_viewer.added[0].start, 2u);
    EXPECT_EQ(m_viewer.added[1].end, 12u);
    EXPECT_EQ(m_viewer.added[0].style, m_viewer.added[1].style);

    TXGlobalHandle second = m_controller->GetAnnotatedBitmap(0, colour, {}, 96);
    EXPECT_NE(second, nullptr);
    EXPECT_TRUE(m_viewer.added.empty());
    EXPECT_EQ(m_viewer.Count(kVwRemoveAllAnnotations), 2);
}

// The events that name a document being removed: each of the three
// sources closes the document when the path is the one shown; another
// path or another code leaves it.
TEST_F(StellentCtlrTest, ADocumentBeingRemovedIsLetGo)
{
    struct Case {
        int32_t source;
        int32_t code;
        bool samePath;
        bool closes;
    } cases[] = {
        {8200, 28, true, true},  {9000, 28, true, true},   {9900, 28, true, true},
        {9900, 28, false, false}, {9900, 27, true, false}, {9100, 28, true, false},
    };
    CTestProducer producer;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "/" + std::to_string(c.code));
        ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, true));
        const int closesBefore = m_viewer.Count(kVwCloseFile);
        CDrxEvent event(c.source, c.code);
        event.SetText(c.samePath ? m_packages["one"] : m_packages["two"]);
        producer.Fire(&event);
        EXPECT_EQ(m_controller->GetCurrentDocument().empty(), c.closes);
        EXPECT_EQ(m_controller->HasExhibitFile(), !c.closes);
        EXPECT_EQ(m_viewer.Count(kVwCloseFile), closesBefore + (c.closes ? 1 : 0));
        EXPECT_EQ(m_controller->GetPages() == nullptr, c.closes);
    }
}

// A package that holds no document leaves nothing open: asking for the
// document shown before opens it again instead of drawing from a closed
// window.
TEST_F(StellentCtlrTest, AfterAPackageWithoutADocumentTheOldOneOpensAgain)
{
    ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, false));
    const std::string broken = m_dir.Path() + "/broken.pex";
    qvtest::WriteText(broken, "not a package");
    m_packages["broken"] = broken;
    bool thrown = false;
    try {
        m_controller->SetCurrentDocument("broken", 1, false);
    } catch (CSDException* caught) {
        TakeException(caught);
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_FALSE(m_controller->HasExhibitFile());
    ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, false));
    EXPECT_EQ(m_viewer.viewed.size(), 2u);
    EXPECT_TRUE(m_controller->HasExhibitFile());
}

TEST_F(StellentCtlrTest, DestroyingTheControllerTakesItsWindow)
{
    ASSERT_TRUE(m_controller->SetCurrentDocument("one", 1, false));
    bnd::CStellentCtlr::DestroyInstance();
    EXPECT_FALSE(bnd::CStellentCtlr::HasInstance());
    EXPECT_EQ(m_viewer.windows, 0);
    EXPECT_GE(m_viewer.Count(kVwCloseFile), 1);
}

}  // namespace
