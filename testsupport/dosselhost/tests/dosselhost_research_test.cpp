// A research item of the online research service, opened in a local case
// through the wizard by a host linked to libdossel.so alone, asked for its
// excerpt before its star marks were ever read: the library's own hidden
// viewer (installed when the library loaded, over the document viewer kit
// beside the host) reads the marks from the item's document, caches them
// among the case's content files, and the excerpt ends with the printed
// report's reference. Nothing is installed by the test.
#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/hostroads.h"
#include "testsupport/dosselhost/userscript.h"

#include "binderdb/binderdb.h"
#include "binderdb/contentfiles.h"
#include "caselib/caseopen/caseopenwizard.h"
#include "docviewer/tests/vtfixture.h"
#include "repository/manager/rasclient.h"

#include <QAbstractButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using dosselhost::UserScript;

// An HTML page of three paragraphs, each a link whose target is a star
// mark: the document's own citation, then the marks of printed pages 346
// and 347 (and 11 and 12 of a second report). Research documents come as
// word-processing pages, whose links the viewer reports.
std::string StarMarkedHtml()
{
    return "<html><head><title>Smith v. Jones</title></head><body>\n"
           "<p><a href=\"copywithreference:(Cite+as:+12+A.B.+345)\">Smith v. Jones, the opinion.</a></p>\n"
           "<p><a href=\"copywithreference:12+A.B.+345,*346,99+C.D.+10,**11\">The court held the contract "
           "void.</a></p>\n"
           "<p><a href=\"copywithreference:12+A.B.+345,*347,99+C.D.+10,**12\">The judgment is affirmed.</a></p>\n"
           "</body></html>\n";
}

// The package of a native exhibit as a zip archive written by Python: its
// aux data, the PDF and the kit's page and word-offset XML of its text.
bool WriteResearchPackage(const std::string& folder, const std::string& pex)
{
    const auto doc = vtfixture::MakeDocument({{{"Smith v. Jones, the opinion.", "The court held the contract void.",
                                                "The judgment is affirmed."},
                                               "",
                                               ""}});
    const std::string aux =
        "<?xml version=\"1.0\"?>\n<AuxData>\n<Document GUID=\"\">\n"
        "  <Name></Name>\n  <Description></Description>\n"
        "  <DataFormat>Text</DataFormat>\n  <DataType>Research</DataType>\n  <AuxDataVersion>0</AuxDataVersion>\n"
        "  <Exhibit Prefix=\"\" Number=\"\" />\n  <Bates Start=\"\" End=\"\" />\n"
        "  <Type></Type>\n  <Author></Author>\n  <Recipient></Recipient>\n  <Category></Category>\n"
        "  <Comments></Comments>\n  <IsHarlScope>1</IsHarlScope>\n"
        "  <Pages Number=\"1\">\n   <Page ID=\"p0\" Number=\"1\" Type=\"TEXT\" Pages=\"1\">\n"
        "    <Original>opinion.html</Original>\n"
        "    <File ID=\"6A1B2C3D-0000-4000-8000-000000000001\">p0.html</File>\n"
        "    <NativeDPI>0</NativeDPI>\n   </Page>\n  </Pages>\n"
        "  <Ocr>\n   <File ID=\"6A1B2C3D-0000-4000-8000-000000000002\">OCR.xml</File>\n  </Ocr>\n"
        "  <PageML>\n   <File ID=\"6A1B2C3D-0000-4000-8000-000000000003\">PAGEML.xml</File>\n  </PageML>\n"
        "  <Issues>\n  </Issues>\n  <Annotations>\n  </Annotations>\n</Document>\n</AuxData>\n";
    const struct {
        const char* member;
        std::string text;
    } members[] = {{"auxdata.xml", aux}, {"p0.html", StarMarkedHtml()}, {"OCR.xml", doc.wordXml},
                   {"PAGEML.xml", doc.pageXml}};
    std::vector<std::string> args = {"python3", "-c",
                                     "import sys, zipfile\n"
                                     "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                     "    for i in range(2, len(sys.argv), 2):\n"
                                     "        z.write(sys.argv[i + 1], sys.argv[i])\n",
                                     pex};
    for (const auto& m : members) {
        const std::string path = folder + "/" + m.member;
        if (!dosselhost::WriteFile(path, m.text))
            return false;
        args.push_back(m.member);
        args.push_back(path);
    }
    return dosselhost::RunTool(args).has_value();
}

TEST(DosselHostResearch, AServiceItemsExcerptReadsItsStarMarksThroughTheLibrarysViewerAndCitesThePrintedPages)
{
    dosselhost::TempDir dir("dosselhost-research-");
    std::string error;
    const std::string project =
        dosselhost::MakeLocalCase(QV_CASE_TEMPLATE, dir.Path(), "Smith", "Smith v Jones", "M-7", error);
    ASSERT_FALSE(project.empty()) << error;
    const char* const guid = "5e7a3b19-2c4d-4e8f-9a06-b1c2d3e4f501";
    ASSERT_TRUE(dosselhost::RunTool(
        {"sqlite3", dir.Path() + "/Smith.mdf",
         std::string("INSERT INTO Research (ResearchId, IsHarlscope, GUID, Title, Type, Author, Comments, "
                     "CopyWithReferenceTitle, CopyWithReferenceData, IsImage) VALUES (1, 1, '") +
             guid + "', 'Smith v. Jones', '', '', '', '12 A.B. 345', '(Ct. App. 1999)', 0);"}));
    dosselhost::SettingsStore store = dosselhost::SettingsStore::OfEnvironment();
    ASSERT_TRUE(store.PutString("Settings\\LocalCases\\1", "Name", "Smith"));
    ASSERT_TRUE(store.PutString("Settings\\LocalCases\\1", "Matter", "M-7"));
    ASSERT_TRUE(store.PutString("Settings\\LocalCases\\1", "Path", project));
    ASSERT_TRUE(store.PutString("Settings\\OpenCase", "ListMode", "repos"));

    UserScript user(60);
    user.Then("pick Smith under Local cases",
              [](QWidget& modal) {
                  QTreeWidget* tree = dosselhost::FindTree(modal);
                  QTreeWidgetItem* parent = tree ? dosselhost::FindItem(*tree, QStringLiteral("Local cases")) : nullptr;
                  if (parent == nullptr)
                      return false;
                  parent->setExpanded(true);
                  QTreeWidgetItem* item = dosselhost::FindItem(*tree, QStringLiteral("Smith   [M-7]"));
                  return item != nullptr && dosselhost::ChooseAndGoNext(modal, *tree, *item);
              })
        .Then("finish on the content page", [](QWidget& modal) {
            QAbstractButton* finish = dosselhost::FindButton(modal, QStringLiteral("Finish"));
            if (!dosselhost::Shows(modal, QStringLiteral("Select the data to import from Smith v Jones")) ||
                finish == nullptr)
                return false;
            dosselhost::Click(*finish);
            return true;
        });
    std::unique_ptr<CCaseOpenWizard> wizard;
    const dosselhost::WizardOutcome outcome = dosselhost::RunWizard("Host Program", &user, wizard);
    ASSERT_TRUE(outcome.failure.empty()) << outcome.failure;
    CBinderDB* db = wizard->GetOpenedDB();
    ASSERT_NE(db, nullptr);
    auto* files = dynamic_cast<CBinderContentFiles*>(db);
    ASSERT_NE(files, nullptr);
    const std::string pex = files->GetContentPath(20, guid);
    std::filesystem::create_directories(std::filesystem::path(pex).parent_path());
    ASSERT_TRUE(WriteResearchPackage(dir.Path(), pex));
    const std::string cache = files->GetStarAnnotationPath(guid);
    ASSERT_FALSE(std::filesystem::exists(cache)) << cache;

    const std::string reference = "\r\n\r\n12 A.B. 345 346-347, 99 C.D. 10, 11-12 (Ct. App. 1999)";
    const std::string lines = "Smith v. Jones, the opinion.\rThe court held the contract void.\rThe judgment is affirmed.";
    // The first request finds no cache and reads the marks through the
    // viewer; the second reads the cache the first made.
    for (const char* pass : {"through the viewer", "from the cache"}) {
        SCOPED_TRACE(pass);
        CONTEXT_EXCERPT_PARAMS request;
        request.nDocType = 16;
        request.nContentId = 1;
        request.location.Raw1 = 1;
        request.location.Raw2 = 100000;
        ASSERT_TRUE(db->GetContentExcerpt(request));
        EXPECT_FALSE(request.bImage);
        EXPECT_EQ(request.strTitle, "Smith v. Jones");
        EXPECT_EQ(request.strText, lines + "\r" + reference);
        ASSERT_TRUE(std::filesystem::exists(cache)) << cache;
        const auto marks = dosselhost::RunTool({"xmllint", "--nonet", "--xpath", "count(/*/StarAnnot)", cache});
        ASSERT_TRUE(marks.has_value());
        EXPECT_EQ(*marks, "3\n");
    }
}

}  // namespace
