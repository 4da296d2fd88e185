// libdossel.so as a host meets it: the test links the shared library alone
// and goes through the host's calling order with nothing but its exports.
#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "binderdb/binderdb.h"
#include "binderdb/datagroup.h"
#include "caselib/caseopen/caseopenwizard.h"
#include "caselib/framework/bndctrlevent.h"
#include "caselib/reports/qvwordindexmanager.h"
#include "util/eventbus.h"
#include "util/db/sandoriandb.h"
#include "util/xmldoc.h"

#include "testsupport/env.h"
#include "testsupport/tool.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(DosselLibrary, AHostConstructsAndInitialisesTheWizardThroughTheExports)
{
    qvtest::TempDir dir;
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    qvtest::ScopedEnv tmp("TMPDIR", dir.Path().c_str());
    EXPECT_FALSE(GetCaseLibraryRegistryKey().empty());

    std::string folder;
    {
        CCaseOpenWizard wizard("Host");
        ASSERT_NO_THROW(wizard.Init());
        EXPECT_EQ(wizard.GetAppName(), "Host");
        EXPECT_TRUE(wizard.GetTranscripts().empty());
        folder = wizard.GetTempFolderPath();
        EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
    }
    // The wizard takes its temporary folder with it.
    EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

// What a host does with the case the wizard opened and the group it chose:
// the case database's and the data group's own members, through the
// library alone.
struct HostGroupEvents : ISendGroupEvent {
    void SendGroupEvent(CGroupEvent* event) override
    {
        codes.push_back(event->GetCode());
        transcripts = event->GetIds(EGroupCategory::eTranscripts);
    }
    std::vector<int32_t> codes;
    std::set<int32_t> transcripts;
};

TEST(DosselLibrary, AHostWorksOnTheOpenedCaseAndItsDataGroup)
{
    qvtest::TempDir dir;
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    const std::string file = dir.Path() + "/Host.mdf";
    std::filesystem::copy_file(QV_CASE_TEMPLATE, file);
    if (!qvtest::ToolOrSkip("sqlite3"))
        return;
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", file,
                                     "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, "
                                     "Comment, Deponent, DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, "
                                     "CaseNumber) VALUES (7, 'aaaa1111-0000-0000-0000-000000000007', 0, 0, 'T', "
                                     "'', '', '', '', '', '', '', '');"}));

    CBinderDB db{CBinderDBConstruct{}};
    ASSERT_TRUE(db.OpenFile(file));
    EXPECT_EQ(db.GetMajorVersion(), CBinderDB::GetCurrentMajorVersion());
    EXPECT_EQ(db.GetCaseFileName(), "Host");
    EXPECT_EQ(db.GetTableNameByIndex(0).empty(), false);
    EXPECT_EQ(CBinderDB::CreateNewGuidString().size(), 36u);

    HostGroupEvents events;
    CDataGroup group("Chosen");
    group.SelectAll(EGroupCategory::eTranscripts, false);
    group.GetContentSet(EGroupCategory::eTranscripts)->SetSelected(7, true);
    EXPECT_FALSE(group.IsWholeCase());
    ASSERT_NO_THROW(group.Save(&db, &events, false));
    ASSERT_FALSE(group.IsNew());
    EXPECT_EQ(events.codes, std::vector<int32_t>{CGroupEvent::kAdded});
    EXPECT_EQ(events.transcripts, std::set<int32_t>{7});

    CDataGroup stored(group.GetId(), nullptr, &db);
    EXPECT_EQ(stored.GetName(), "Chosen");
    EXPECT_TRUE(stored.GetContentSet(EGroupCategory::eTranscripts)->IsSelected(7));
    EXPECT_FALSE(stored.GetContentSet(EGroupCategory::eTranscripts)->IsSelected(8));
    // A second group of the same name is refused with the library's own
    // exception, which the host catches by type.
    CDataGroup twin("Chosen");
    bool refused = false;
    try {
        twin.Save(&db, nullptr, false);
    } catch (CSDException* caught) {
        TakeException(caught);
        refused = true;
    }
    EXPECT_TRUE(refused);
    ASSERT_NO_THROW(stored.Delete(&db, &events));
    EXPECT_EQ(events.codes, (std::vector<int32_t>{CGroupEvent::kAdded, CGroupEvent::kDeleting, CGroupEvent::kDeleted}));
    EXPECT_TRUE(db.Close());
}

// What a host builds itself and hands to the library: a case database made
// with its default constructor (its connection base's members are the
// library's) and the XML document the navigation calls fill.
TEST(DosselLibrary, AHostBuildsTheCaseDatabaseAndTheDocumentItHandsOver)
{
    qvtest::TempDir dir;
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    if (!qvtest::ToolOrSkip("sqlite3") || !qvtest::ToolOrSkip("xmllint"))
        return;
    const std::string file = dir.Path() + "/Host.mdf";
    std::filesystem::copy_file(QV_CASE_TEMPLATE, file);

    CBinderDB db;
    ASSERT_TRUE(db.OpenFile(file));
    EXPECT_TRUE(db.IsConnected());
    const std::string insert = "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, Comment, "
                               "Deponent, DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, CaseNumber) VALUES ";
    {
        CTransaction kept(&db);
        ASSERT_TRUE(kept.IsBegun());
        ASSERT_TRUE(db.RunStatement(insert + "(3, 'aaaa1111-0000-0000-0000-000000000003', 0, 0, 'Kept', "
                                             "'', '', '', '', '', '', '', '');"));
        EXPECT_EQ(db.GetTransactionLevel(), 1);
        ASSERT_TRUE(kept.Commit());
    }
    {
        CTransaction dropped(&db);
        ASSERT_TRUE(db.RunStatement(insert + "(4, 'aaaa1111-0000-0000-0000-000000000004', 0, 0, 'Dropped', "
                                             "'', '', '', '', '', '', '', '');"));
    }
    // A second connection from parameters of the host's making.
    {
        CBinderDB other;
        IJetDBConnParams params;
        params.SetParam("Data Source", file);
        ASSERT_TRUE(other.Connect(&params));
        ASSERT_NE(other.GetStoredParams(), nullptr);
        EXPECT_EQ(other.GetStoredParams()->GetParam("Data Source"), file);
        EXPECT_TRUE(other.Close());
    }
    std::string error;
    EXPECT_FALSE(db.RunStatement("INSERT INTO NoSuchTable VALUES (1);", &error));
    EXPECT_FALSE(error.empty());

    // The host's own document goes to the navigation call; a plain case
    // database has no navigation to give and leaves it as it was.
    XMLDoc nav;
    ASSERT_TRUE(nav.LoadXML("<Nav Host=\"1\"/>"));
    EXPECT_FALSE(db.GetReportNavXML("Transcripts", nav, 0));
    EXPECT_EQ(nav.GetAttributeValue(nav.GetRootElement(), "Host"), "1");

    // A document the library loads is read and written through the same
    // class's members in the host.
    {
        std::ofstream xsl(dir.Path() + "/host.xsl");
        xsl << "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
               "<xsl:template match=\"/\"><Out/></xsl:template></xsl:stylesheet>";
    }
    XMLDoc* loaded = db.GetXSLDocument("host.xsl", dir.Path());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->SelectNodes(loaded->GetRootElement(), "*").size(), 1u);
    ASSERT_TRUE(nav.PutAttributeValue(nav.GetRootElement(), "Templates", "1"));
    ASSERT_TRUE(nav.SaveAs(dir.Path() + "/nav.xml"));
    EXPECT_TRUE(db.Close());

    const auto attributes = qvtest::RunToolText({"xmllint", "--xpath", "concat(/Nav/@Host, /Nav/@Templates)",
                                                 dir.Path() + "/nav.xml"});
    ASSERT_TRUE(attributes.has_value());
    EXPECT_EQ(*attributes, "11\n");
    const auto names = qvtest::RunToolText({"sqlite3", file, "SELECT Name FROM Transcript ORDER BY TranscriptId;"});
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, "Kept\n");
}

// The host's own controller event, sent on the library's bus, reaches the
// word index of a case the host opened; the library's own events reach the
// host's receiver.
struct HostReceiver : CEventConsumer {
    HostReceiver() { Subscribe(BinderDBEvent::kDatabaseType, BinderDBEvent::kOpened); }
    void Consume(CDrxEvent* event) override { heard.push_back(event->GetCode()); }
    std::string ConsumerName() const override { return "HostReceiver"; }
    std::vector<int32_t> heard;
};

struct HostWordIndexOwner : bnd::IWordIndexManagerDelegate {
    bnd::IWordIndexWindow* GetParentWindow() override { return nullptr; }
};

TEST(DosselLibrary, AHostsEventsTravelOnTheLibrarysBus)
{
    qvtest::TempDir dir;
    qvtest::ScopedEnv registry("QUOVELLA_REGISTRY_DIR", dir.Path().c_str());
    if (!qvtest::ToolOrSkip("sqlite3"))
        return;
    const std::string file = dir.Path() + "/Host.mdf";
    std::filesystem::copy_file(QV_CASE_TEMPLATE, file);
    ASSERT_TRUE(qvtest::RunToolText({"sqlite3", file,
                                     "INSERT INTO Transcript (TranscriptId, GUID, IsRealtime, DocumentType, Name, "
                                     "Comment, Deponent, DepoAttorney, DepoParty, Volume, Defendant, Plaintiff, "
                                     "CaseNumber) VALUES (7, 'aaaa1111-0000-0000-0000-000000000007', 0, 0, 'T', "
                                     "'', '', '', '', '', '', '', '');"}));

    HostReceiver receiver;
    CBinderDB db;
    ASSERT_TRUE(db.OpenFile(file));
    EXPECT_EQ(receiver.heard, std::vector<int32_t>{BinderDBEvent::kOpened});

    HostWordIndexOwner owner;
    {
        bnd::CQVWordIndexManager manager(&db, &owner, nullptr, nullptr);
        manager.GetOptions().UpdateIndexAfterImportingFiles = false;  // the list of what to index is enough
        CBndCtrlEvent added(8100, 11);
        added.m_nId = 7;
        CEventBus::Instance()->Dispatch(&added);
    }
    EXPECT_TRUE(db.Close());
    const auto listed = qvtest::RunToolText(
        {"sqlite3", file, "SELECT LocalId, Type, Name FROM WIDocuments WHERE Status IN (1, 2);"});
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, "7|1|aaaa1111-0000-0000-0000-000000000007.ptx\n");
}

TEST(DosselLibrary, OnlyTheMarkedNamesAreExported)
{
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&GetCaseLibraryRegistryKey), &info), 0);
    const std::string library = info.dli_fname;
    EXPECT_NE(library.find("libdossel.so"), std::string::npos) << library;

    const std::optional<std::string> listed = qvtest::RunToolText({"nm", "-D", "--defined-only", "-C", library});
    ASSERT_TRUE(listed.has_value());
    const std::string& symbols = *listed;
    EXPECT_NE(symbols.find("CCaseOpenWizard::Init()"), std::string::npos);
    // What the host receives from the wizard is the library's too.
    for (const char* name : {"CBinderDB::OpenFile(", "CBinderDB::GetReportNavXML(", "CDataGroup::Save(",
                             "CDataGroup::CDataGroup(int, char const*, CBinderDB*)", "CGroupContentSet::IsSelected(",
                             "CGroupEvent::GetIds(", "typeinfo for CBinderDB", "typeinfo for CDataGroup",
                             "CSandorianDB::CSandorianDB()", "CSandorianDB::RunStatement(", "CTransaction::Commit()",
                             "IJetDBConnParams::IJetDBConnParams()", "IDBConnParamsInterface::SetParam(",
                             "XMLDoc::XMLDoc(int, bool)", "XMLDoc::SelectNodes(", "typeinfo for XMLDoc",
                             // The opened case's content files, and the road to a page of its packages.
                             "typeinfo for CBinderContentFiles", "CBinderContentFiles::GetTranscriptPath(",
                             "CBinderContentFiles::GetExhibitPath(std::__cxx11::basic_string<char, "
                             "std::char_traits<char>, std::allocator<char> > const&, bool, int)",
                             "CPEXFileFactory::OpenPEXFile(std::__cxx11::basic_string<",
                             "CPEXFile::ReadAuxData(CPexAuxData*, unsigned int)",
                             "CPEXFile::GetFile(unsigned int, void**, unsigned int*)", "CPEXFile::GetPageFile(",
                             "CPexAuxData::CPexAuxData()", "CPexAuxData::~CPexAuxData()", "typeinfo for CPEXFile",
                             "typeinfo for CPexAuxData", "typeinfo for CStarAnnotation"})
        EXPECT_NE(symbols.find(name), std::string::npos) << name;
    // Of the package library only that road: no writer, no other opener.
    for (const char* name : {"CPEXFileFactory::OpenPEXFile(pathfs::", "CPEXFileFactory::OpenPEXFileFromStream(",
                             "CPEXFileFactory::Construct", "CWriterPEX::", "CReaderPEX::", "SetPEXReaderFactory("})
        EXPECT_EQ(symbols.find(name), std::string::npos) << name;
    // The case library's own workings stay inside it.
    EXPECT_EQ(symbols.find("CReportEngineEx::"), std::string::npos);
    EXPECT_EQ(symbols.find("CCaseOpenState::"), std::string::npos);
    EXPECT_EQ(symbols.find("CLocalBinderDB::"), std::string::npos);
    EXPECT_EQ(symbols.find("CBasicGroupQuerySet::"), std::string::npos);
}

// The other shared libraries link the same archives; a host that loads one
// of them beside the case library must not find a second copy of a class
// the case library hands it.
TEST(DosselLibrary, NoOtherSharedLibraryExportsTheClassesTheHostReceives)
{
    std::string list = QV_OTHER_SHARED_LIBRARIES;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        const std::string library = list.substr(start, end - start);
        start = end + 1;
        const auto listed = qvtest::RunToolText({"nm", "-D", "--defined-only", "-C", library});
        ASSERT_TRUE(listed.has_value()) << library;
        for (const char* name : {"CBinderDB::", "CDataGroup::", "CSandorianDB::", "XMLDoc::", "CEventBus::",
                                 "typeinfo for CBinderDB", "CBinderContentFiles::", "typeinfo for CBinderContentFiles",
                                 "CPEXFileFactory::", "CPEXFile::", "CPexAuxData::", "CStarAnnotation::"})
            EXPECT_EQ(listed->find(name), std::string::npos) << library << ": " << name;
    }
}

}  // namespace
