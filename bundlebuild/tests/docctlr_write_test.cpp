// The document controllers' writing side against a real open bundle: the
// fields written into a package, adding, changing and removing documents
// with their events, the remembered property lists, the UI controller's
// commands over a scripted properties dialog, and the failures (a write
// refused by the file layer leaves the bundle and its files as they were).
#include "bundlebuild/buildservices.h"
#include "bundlebuild/docctlr.h"
#include "bundlebuild/tests/ctlrfixture.h"

#include "base/caughtexception.h"
#include "base/sdexception.h"
#include "testsupport/unprivileged.h"
#include "testsupport/writerconformance.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ctlrtest::BundleFixture;
using ctlrtest::Recorder;
using ctlrtest::Seen;

constexpr char kGuid[] = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
constexpr char kOther[] = "6f9619ff-8b86-d011-b42d-00c04fc96400";

class DocWriteTest : public BundleFixture {
protected:
    void TearDown() override
    {
        cui::CPubDocUIController::DestroyInstance();
        cui::CPubDocController::DestroyInstance();
        cui::CPubDocController::SetOcrRunner({});
        cui::CPubDocUIController::SetServices({});
        BundleFixture::TearDown();
    }
    cui::CPubDocController& Docs() { return *cui::CPubDocController::GetInstance(); }
    CPexAuxData Aux(const std::string& path)
    {
        CPexAuxData aux;
        std::unique_ptr<CPEXFile> file = CPEXFileFactory::OpenPEXFile(path);
        EXPECT_TRUE(file && file->ReadAuxData(&aux, 0xFFFFFFFF));
        return aux;
    }
    std::vector<std::string> Values(cui::DocPropertyKind kind)
    {
        std::vector<std::string> values;
        Docs().GetPropertyValues(values, kind);
        return values;
    }
    cui::CDocumentData Read(const std::string& guid)
    {
        cui::CDocumentData data;
        EXPECT_TRUE(Docs().GetDocument(CContentId(0, guid), data));
        return data;
    }
    std::vector<std::string> ExhibitsFolder() const { return qvtest::FolderNames(m_folder + "/Exhibits"); }
};

// Writing the fields: each lands in the aux data, the title twice; the
// time of day read away stays away; no date removes the date; the archive
// stays sound for an outside reader.
TEST_F(DocWriteTest, SetDocumentDataWritesTheFields)
{
    const std::string path = P("doc.pex");
    MakePackage(path, kGuid, "Letter of intent");
    cui::CDocumentData data;
    ASSERT_TRUE(Docs().GetDocumentData(data, path));
    data.strTitle = "Letter of intent, signed";
    data.strType = "Contract";
    data.strAuthor = "C. Author";
    data.strRecipient = "D. Recipient";
    data.strBatesStart = "X1";
    data.strBatesEnd = "X9";
    ASSERT_TRUE(Docs().SetDocumentData(data, path));

    const CPexAuxData aux = Aux(path);
    EXPECT_EQ(aux.Name, "Letter of intent, signed");
    EXPECT_EQ(aux.Description, "Letter of intent, signed");
    EXPECT_EQ(aux.Type, "Contract");
    EXPECT_EQ(aux.Author, "C. Author");
    EXPECT_EQ(aux.Recipient, "D. Recipient");
    EXPECT_EQ(aux.BatesStart, "X1");
    EXPECT_EQ(aux.BatesEnd, "X9");
    EXPECT_EQ(aux.GUID, kGuid);
    ASSERT_TRUE(aux.HasDateTime);
    EXPECT_TRUE(aux.DateTime == COleDateTime(2021, 6, 30, 0, 0, 0)) << "midnight after a read and write";
    EXPECT_EQ(aux.TotalPages, 4u) << "the rest of the aux data stays";

    data.date.SetStatus(COleDateTime::invalid);
    ASSERT_TRUE(Docs().SetDocumentData(data, path));
    EXPECT_FALSE(Aux(path).HasDateTime);
    if (qvtest::ToolOrSkip("unzip")) {
        EXPECT_TRUE(qvtest::RunTool({"unzip", "-tq", path}).has_value());
    }

    EXPECT_FALSE(Docs().SetDocumentData(data, P("missing.pex")));
    EXPECT_FALSE(Docs().SetDocumentData(data, P("brief.txt")));
}

// A clear OCR choice clears the package's OCR flag; a set one never sets
// it (only an OCR run does).
TEST_F(DocWriteTest, SetDocumentDataOnlyClearsTheOcrFlag)
{
    const std::string path = P("ocr.pex");
    qvtest::WriteText(P("ocr.xml"), "<OCR/>");
    CPexAuxData made;
    made.GUID = kGuid;
    ASSERT_EQ(CPEXFileFactory::ConstructStellantPEXFile(path, P("brief.txt"), 1, &made, {}, P("ocr.xml")),
              kPexBuildOk);
    ASSERT_TRUE(Aux(path).HasOcr);
    cui::CDocumentData data;
    ASSERT_TRUE(Docs().GetDocumentData(data, path));
    ASSERT_TRUE(data.bOcr);

    data.bOcr = false;
    ASSERT_TRUE(Docs().SetDocumentData(data, path));
    EXPECT_FALSE(Aux(path).HasOcr);
    data.bOcr = true;
    ASSERT_TRUE(Docs().SetDocumentData(data, path));
    EXPECT_FALSE(Aux(path).HasOcr);
}

// The write of the fields through the failing-write suite: the package is
// intact after every failed step and the failure is answered.
TEST_F(DocWriteTest, SetDocumentDataPassesTheWriterConformance)
{
    int n = 0;
    qvtest::RunWriterConformance({"document fields",
                                  [&](const std::string& folder) {
                                      const std::string path = folder + "/conform.pex";
                                      MakePackage(path, kGuid, "Conformance");
                                      return path;
                                  },
                                  [&](const std::string& path) {
                                      cui::CDocumentData data;
                                      if (!Docs().GetDocumentData(data, path))
                                          return false;
                                      data.strTitle = "Title " + std::to_string(++n);
                                      return Docs().SetDocumentData(data, path);
                                  }});
}

// Adding a document whose package is in place: 10 inserts the record, 11
// tells the tree (links and the select flag with it), and the properties
// are remembered.
TEST_F(DocWriteTest, AddNewInsertsAndAnnounces)
{
    for (int32_t code : {11, 13, 9, 28})
        EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(25300, code)), &Docs()) << code;
    EXPECT_EQ(CEventBus::Instance()->FindProducer(CDrxEvent::MakeKey(25300, 10)), nullptr)
        << "10 is sent unregistered";
    MakePackage(ExhibitFile(kGuid), kGuid, "Letter of intent");
    cui::CDocumentData data;
    ASSERT_TRUE(Docs().GetDocumentData(data, ExhibitFile(kGuid)));
    data.strGuid = kGuid;
    data.bIsImage = true;
    data.bOcr = true;
    data.transcriptLinks = {"11111111-2222-3333-4444-555555555555"};
    Recorder recorder;
    ASSERT_TRUE(Docs().AddNew(CContentId(7, kGuid), data, false));

    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{10, 11}));
    for (const Seen& seen : recorder.events) {
        EXPECT_EQ(seen.type, 25300);
        EXPECT_EQ(seen.id, kGuid);
        ASSERT_TRUE(seen.exhibit.has_value());
        EXPECT_EQ(seen.exhibit->strExhibitTitle, "Letter of intent");
        EXPECT_TRUE(seen.exhibit->IsImage());
        EXPECT_TRUE(seen.exhibit->bOCR);
        CPubBundleLocator locator;
        ASSERT_TRUE(seen.exhibit->GetLocator(0, locator));
        EXPECT_EQ(locator.strPath, std::string("\\Exhibits\\") + kGuid + ".pex");
        EXPECT_EQ(locator.strPathType, "RELATIVE");
        EXPECT_EQ(locator.strImageType, "PEX");
        EXPECT_EQ(locator.strGuid, kGuid);
    }
    EXPECT_TRUE(recorder.events[0].furtherItems.empty());
    ASSERT_EQ(recorder.events[1].furtherItems.size(), 1u);
    EXPECT_EQ(recorder.events[1].furtherItems[0].GetIdText(), "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(recorder.events[1].nFlag, 0);

    // The bundle holds it and finds its package.
    EXPECT_EQ(Read(kGuid).strTitle, "Letter of intent");
    EXPECT_EQ(Values(cui::DocPropertyKind::Type), (std::vector<std::string>{"Letter"}));
    EXPECT_EQ(Values(cui::DocPropertyKind::Author), (std::vector<std::string>{"A. Writer"}));
    EXPECT_EQ(Values(cui::DocPropertyKind::Recipient), (std::vector<std::string>{"B. Reader"}));
}

// An import's item becomes the document's record, selected as asked.
TEST_F(DocWriteTest, AddFromImportDataAddsTheItem)
{
    MakePackage(ExhibitFile(kGuid), kGuid, "Imported");
    CDataImportData item;
    item.AddFileName("/unused/source.tif");
    item.SetTitle("Imported letter", false);
    item.SetType("Correspondence");
    COleDateTime date(2019, 5, 6, 0, 0, 0);
    item.SetDate(date);
    item.SetOCR(true);
    item.AddTranscriptLinkID("11111111-2222-3333-4444-555555555555");
    int32_t newId = 42;
    CMultiErrMgr errors;
    Recorder recorder;
    ASSERT_TRUE(Docs().AddFromImportData(newId, item, kGuid, 3, true, errors, nullptr, true));
    EXPECT_EQ(newId, 42);
    EXPECT_TRUE(errors.IsEmpty());
    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{10, 11}));
    const CPubBundleExhibit& stored = Bundle().GetExhibits().at(kGuid);
    EXPECT_EQ(stored.strExhibitTitle, "Imported letter");
    EXPECT_TRUE(stored.IsImage());
    EXPECT_TRUE(stored.bOCR);
    EXPECT_TRUE(stored.date == COleDateTime(2019, 5, 6, 0, 0, 0));
    EXPECT_EQ(recorder.events[1].nFlag, 1);
    EXPECT_EQ(recorder.events[1].furtherItems.size(), 1u);
    EXPECT_EQ(Values(cui::DocPropertyKind::Type), (std::vector<std::string>{"Correspondence"}));
}

// What AddNew refuses, sending nothing: a GUID that is not one (it names
// the file), a GUID the bundle has, another data type.
TEST_F(DocWriteTest, AddNewRefusals)
{
    AddDocument(kGuid, "Present");
    Recorder recorder;
    cui::CDocumentData data;
    data.strTitle = "Intruder";
    for (const char* guid : {"../../../etc/passwd-0000-0000-000000000", "", "6f9619ff/8b86-d011-b42d-00c04fc964ff",
                             kGuid}) {
        SCOPED_TRACE(guid);
        data.strGuid = guid;
        EXPECT_FALSE(Docs().AddNew(CContentId(0, guid), data, true));
    }
    data.strGuid = kOther;
    EXPECT_FALSE(Docs().AddNew(CContentId(0, kOther), data, 0, true));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(Bundle().GetExhibits().size(), 1u);
    EXPECT_TRUE(Values(cui::DocPropertyKind::Type).empty());
}

// bundle.xml refused: the record is not there, so the tree hears nothing,
// nothing is remembered, and the user is told.
TEST_F(DocWriteTest, AddNewWhenTheBundleCannotBeWritten)
{
    MakePackage(ExhibitFile(kGuid), kGuid, "Letter");
    cui::CDocumentData data;
    data.strGuid = kGuid;
    data.strType = "Memo";
    Recorder recorder;
    {
        const std::string folder = m_folder;
        platform::fs::FaultScope fault([folder](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return FailWritesUnder(folder, op, path);
        });
        EXPECT_FALSE(Docs().AddNew(CContentId(0, kGuid), data, true));
    }
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{10}));
    EXPECT_TRUE(Bundle().GetExhibits().empty());
    EXPECT_EQ(m_messages.shown.size(), 1u);
    EXPECT_TRUE(Values(cui::DocPropertyKind::Type).empty());
}

// Modify rewrites the package and replaces the record; OCR starts only
// when an image document's OCR choice changes.
TEST_F(DocWriteTest, ModifyWritesAnnouncesAndStartsOcr)
{
    std::vector<std::string> ocrRuns;
    cui::CPubDocController::SetOcrRunner([&](const CContentId& id) { ocrRuns.push_back(id.GetIdText()); });
    AddDocument(kGuid, "Letter");
    const CContentId id(0, kGuid);

    struct Row {
        const char* name;
        bool image;
        bool ocr;
        bool runs;
    };
    // The record starts with OCR off.
    const Row rows[] = {
        {"image, unchanged", true, false, false},
        {"image, switched on", true, true, true},
        {"image, switched off", true, false, true},
        {"text, switched on", false, true, false},
        {"text, switched off", false, false, false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ocrRuns.clear();
        cui::CDocumentData data = Read(kGuid);
        data.strTitle = "Letter " + std::to_string(++n);
        data.bIsImage = row.image;
        data.bOcr = row.ocr;
        Recorder recorder;
        ASSERT_TRUE(Docs().Modify(id, data, 1));
        ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{13}));
        ASSERT_TRUE(recorder.events[0].exhibit.has_value());
        EXPECT_EQ(recorder.events[0].exhibit->strExhibitTitle, data.strTitle);
        EXPECT_EQ(recorder.events[0].id, kGuid);
        EXPECT_EQ(Bundle().GetExhibits().at(kGuid).strExhibitTitle, data.strTitle);
        EXPECT_EQ(Bundle().GetExhibits().at(kGuid).bOCR, row.ocr);
        EXPECT_EQ(Read(kGuid).strTitle, data.strTitle);
        EXPECT_EQ(ocrRuns, row.runs ? std::vector<std::string>{kGuid} : std::vector<std::string>{});
    }
    EXPECT_EQ(Values(cui::DocPropertyKind::Author), (std::vector<std::string>{"A. Writer"}));
}

// Modify sends nothing for a document it cannot read or write, and a
// bundle that cannot store the change gets its package back as it was.
TEST_F(DocWriteTest, ModifyFailuresLeaveBundleAndPackage)
{
    AddDocument(kGuid, "Letter");
    const CContentId id(0, kGuid);
    cui::CDocumentData data = Read(kGuid);
    const std::string package = qvtest::ReadText(ExhibitFile(kGuid));
    const std::string document = qvtest::ReadText(Bundle().GetDocumentPath());
    data.strTitle = "Changed";
    Recorder recorder;

    EXPECT_FALSE(Docs().Modify(CContentId(0, kOther), data, 1)) << "not in the bundle";
    {
        // The package cannot be rewritten.
        const std::string exhibits = m_folder + "/Exhibits";
        platform::fs::FaultScope fault([exhibits](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return FailWritesUnder(exhibits, op, path);
        });
        EXPECT_FALSE(Docs().Modify(id, data, 1));
    }
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(qvtest::ReadText(ExhibitFile(kGuid)) == package);
    {
        // bundle.xml cannot be rewritten: the package is written, then put
        // back once the bundle kept its record.
        const std::string xml = Bundle().GetDocumentPath();
        platform::fs::FaultScope fault([xml](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Write && path.find("bundle.xml") != std::string::npos ? ENOSPC : 0;
        });
        EXPECT_FALSE(Docs().Modify(id, data, 1));
    }
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{13}));
    EXPECT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(Bundle().GetExhibits().at(kGuid).strExhibitTitle, "Letter");
    EXPECT_EQ(Read(kGuid).strTitle, "Letter");
    EXPECT_TRUE(qvtest::ReadText(Bundle().GetDocumentPath()) == document);
    EXPECT_TRUE(Values(cui::DocPropertyKind::Type).empty());

    recorder.events.clear();
    ASSERT_EQ(::unlink(ExhibitFile(kGuid).c_str()), 0);
    EXPECT_FALSE(Docs().Modify(id, data, 1)) << "package gone";
    EXPECT_TRUE(recorder.events.empty());
}

// Delete: 28 before the file is touched, then the file goes and 9 removes
// the record; nothing is left in the Exhibits folder.
TEST_F(DocWriteTest, DeleteRemovesFileAndRecord)
{
    AddDocument(kGuid, "Letter");
    AddDocument(kOther, "Other");
    std::vector<bool> fileThereAt28;
    Recorder recorder;
    struct Watcher : CEventConsumer {
        std::string ConsumerName() const override { return "watcher"; }
    } watcher;
    const std::string file = ExhibitFile(kGuid);
    watcher.Subscribe<CPubBundleCloseDocEvent>(
        28, [&](CPubBundleCloseDocEvent&) { fileThereAt28.push_back(qvtest::Exists(file)); });

    ASSERT_TRUE(cui::CPubDocUIController::GetInstance()->DeleteContent(CContentId(0, kGuid), 1));
    ASSERT_EQ(recorder.Codes(), (std::vector<int32_t>{28, 9}));
    for (const Seen& seen : recorder.events) {
        EXPECT_EQ(seen.id, kGuid);
        ASSERT_TRUE(seen.exhibit.has_value());
        EXPECT_EQ(seen.exhibit->strExhibitTitle, "Letter");
    }
    EXPECT_EQ(fileThereAt28, std::vector<bool>{true});
    EXPECT_FALSE(qvtest::Exists(file));
    EXPECT_EQ(Bundle().GetExhibits().count(kGuid), 0u);
    EXPECT_EQ(ExhibitsFolder(), std::vector<std::string>{std::string(kOther) + ".pex"});

    // A transcript id, or any other data type, deletes nothing.
    recorder.events.clear();
    EXPECT_FALSE(cui::CPubDocUIController::GetInstance()->DeleteContent(CContentId(0, kOther), 0));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(Bundle().GetExhibits().count(kOther), 1u);
}

// Delete's refusals: a package already gone (its fields cannot be read),
// a file that may not be written (the exception after 28, nothing
// removed), and a bundle that cannot drop its record (the file comes
// back).
TEST_F(DocWriteTest, DeleteFailuresLeaveBundleAndFile)
{
    AddDocument(kGuid, "Letter");
    AddDocument(kOther, "Other");
    const std::string file = ExhibitFile(kGuid);
    const std::string package = qvtest::ReadText(file);
    Recorder recorder;

    ASSERT_EQ(::unlink(ExhibitFile(kOther).c_str()), 0);
    EXPECT_FALSE(Docs().Delete(CContentId(0, kOther), 1));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(Bundle().GetExhibits().count(kOther), 1u);

    {
        // Opening the package for reading its fields goes ahead; opening it
        // again, once its removal is announced, is refused.
        bool announced = false;
        struct Watcher : CEventConsumer {
            std::string ConsumerName() const override { return "watcher"; }
        } watcher;
        watcher.Subscribe<CPubBundleCloseDocEvent>(28, [&](CPubBundleCloseDocEvent&) { announced = true; });
        platform::fs::FaultScope fault([&](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Open && path == file && announced ? EACCES : 0;
        });
        try {
            Docs().Delete(CContentId(0, kGuid), 1);
            ADD_FAILURE() << "no exception";
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            EXPECT_EQ(e->GetType(), kSDErrorFile);
            EXPECT_EQ(e->GetError(),
                      "This document can not be removed;\n it is currently open by another user or\n you do not "
                      "have the required file permissions.");
        }
    }
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{28}));
    EXPECT_TRUE(qvtest::ReadText(file) == package);
    EXPECT_EQ(Bundle().GetExhibits().count(kGuid), 1u);

    recorder.events.clear();
    {
        platform::fs::FaultScope fault([](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Write && path.find("bundle.xml") != std::string::npos ? ENOSPC : 0;
        });
        EXPECT_FALSE(Docs().Delete(CContentId(0, kGuid), 1));
    }
    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{28, 9}));
    EXPECT_EQ(m_messages.shown.size(), 1u);
    EXPECT_EQ(Bundle().GetExhibits().count(kGuid), 1u);
    EXPECT_TRUE(qvtest::ReadText(file) == package);
    EXPECT_EQ(ExhibitsFolder(), std::vector<std::string>{std::string(kGuid) + ".pex"});
}

// A user who may not write the document's file: Delete raises after 28 and
// leaves the file, as that user really meets it (not through the seam).
TEST_F(DocWriteTest, DeleteWithoutWritePermission)
{
    if (!qvtest::IsRoot())
        GTEST_SKIP() << "needs root to run the check as another user";
    qvtest::SharedTempDir shared("ctlr-perm-");
    ASSERT_TRUE(m_manager->CloseBundle());
    std::string folder;
    {
        qvtest::ScopedEnv tmp("TMPDIR", shared.Path());
        ASSERT_TRUE(m_manager->CreateWorkingFolder(folder));
    }
    m_folder = folder;
    AddDocument(kGuid, "Letter");
    for (const std::string& path : {folder, folder + "/Exhibits"})
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(ExhibitFile(kGuid).c_str(), 0644), 0);
    const std::string package = qvtest::ReadText(ExhibitFile(kGuid));

    // 0: refused with the file error; 1: no exception; 2: another failure.
    const int status = qvtest::RunAsNobody([&] {
        try {
            Docs().Delete(CContentId(0, kGuid), 1);
            return 1;
        } catch (CSDException* caught) {
            const auto e = TakeException(caught);
            return e->GetType() == kSDErrorFile ? 0 : 2;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(qvtest::ReadText(ExhibitFile(kGuid)) == package);
}

// A record whose path leads outside the bundle's folder loses its record,
// never the file it names.
TEST_F(DocWriteTest, DeleteLeavesAFileOutsideTheBundle)
{
    const std::string outside = P("outside.pex");
    MakePackage(outside, kGuid, "Elsewhere");
    CPubBundleExhibit exhibit;
    exhibit.strGuid = kGuid;
    CPubBundleLocator locator;
    locator.strPath = outside;
    locator.strPathType = "FULL";
    exhibit.AddLocator(locator);
    ASSERT_TRUE(Bundle().AddExhibit(exhibit));

    ASSERT_TRUE(Docs().Delete(CContentId(0, kGuid), 1));
    EXPECT_TRUE(qvtest::Exists(outside));
    EXPECT_EQ(Bundle().GetExhibits().count(kGuid), 0u);
}

// The remembered lists: the rules of ordering, case, empty values, length
// and the fifteen places.
TEST_F(DocWriteTest, RememberedPropertyLists)
{
    cui::CPubDocController& docs = Docs();
    docs.RememberDocumentProperties("Letter", "smith", "");
    docs.RememberDocumentProperties("Memo", "Jones", "");
    docs.RememberDocumentProperties("", "SMITH", "Court");
    EXPECT_EQ(Values(cui::DocPropertyKind::Author), (std::vector<std::string>{"SMITH", "Jones"}))
        << "one entry ignoring case, in front, as last entered";
    EXPECT_EQ(Values(cui::DocPropertyKind::Type), (std::vector<std::string>{"Memo", "Letter"}))
        << "an empty value goes at the end and hides nothing";
    EXPECT_EQ(Values(cui::DocPropertyKind::Recipient), (std::vector<std::string>{"Court"}));

    for (int i = 1; i <= 16; ++i)
        docs.RememberDocumentProperties("T" + std::to_string(i), "", "");
    std::vector<std::string> types = Values(cui::DocPropertyKind::Type);
    ASSERT_EQ(types.size(), 15u);
    EXPECT_EQ(types.front(), "T16");
    EXPECT_EQ(types.back(), "T2") << "the oldest dropped off";

    // A value longer than a list holds is cut, not stored whole where it
    // would read as empty and end the list.
    docs.RememberDocumentProperties(std::string(400, 'x'), "", "");
    types = Values(cui::DocPropertyKind::Type);
    ASSERT_EQ(types.size(), 15u);
    EXPECT_EQ(types.front(), std::string(255, 'x'));
    EXPECT_EQ(types[1], "T16");

    // The keys of the three lists.
    cui::CDocPropReg reg(cui::DocPropertyKind::Recipient);
    EXPECT_EQ(reg.GetKeyName(), "DocPropertyRecipient");
    std::string stored;
    reg.GetString("0", stored, "");
    EXPECT_EQ(stored, "Court");
}

// The properties dialog over a scripted dialog: what it is given, what an
// OK stores, and what read-only, cancel and other data types do.
TEST_F(DocWriteTest, EditPropertiesThroughTheDialog)
{
    AddDocument(kGuid, "Letter");
    const std::string file = ExhibitFile(kGuid);
    {
        // A document with no valid date.
        cui::CDocumentData undated = Read(kGuid);
        undated.date.SetStatus(COleDateTime::invalid);
        ASSERT_TRUE(Docs().SetDocumentData(undated, file));
    }
    Docs().RememberDocumentProperties("memo", "Jones", "Court");

    std::vector<cui::CDocPropDlgRequest> requests;
    cui::CDocPropDlgResult answer;
    bool ok = true;
    bool viewer = false;
    cui::CPubDocUIController::SetServices(
        {[&](const cui::CDocPropDlgRequest& request, cui::CDocPropDlgResult& result) {
             requests.push_back(request);
             result = answer;
             return ok;
         },
         [&] { return viewer; }, "Letter;Memo;Invoice"});
    cui::CPubDocUIController* ui = cui::CPubDocUIController::GetInstance();
    const CContentId id(0, kGuid);

    answer.strTitle = "Letter, revised";
    answer.strType = "Agreement";
    answer.strAuthor = "A. Writer";
    answer.strRecipient = "B. Reader";
    answer.nOcr = 0;
    answer.bDateOn = false;
    answer.date = COleDateTime(2022, 1, 2, 0, 0, 0);
    Recorder recorder;
    ui->EditProperties(id, 1, false);
    ASSERT_EQ(requests.size(), 1u);
    const cui::CDocPropDlgRequest& shown = requests[0];
    EXPECT_EQ(shown.strTitle, "Letter");
    EXPECT_EQ(shown.nIcon, 3579);
    EXPECT_EQ(shown.date.GetStatus(), COleDateTime::null) << "an invalid date shows as none";
    EXPECT_EQ(shown.types, (std::vector<std::string>{"memo", "Letter", "Invoice"}));
    EXPECT_EQ(shown.authors, (std::vector<std::string>{"Jones"}));
    EXPECT_TRUE(shown.bOfferOcr);
    EXPECT_FALSE(shown.bReadOnly);
    ASSERT_NE(shown.dataGroups, nullptr);
    EXPECT_EQ(shown.dataGroups->GetDataGroupState(1, kGuid), 2);

    EXPECT_EQ(recorder.Codes(), (std::vector<int32_t>{13}));
    EXPECT_EQ(Read(kGuid).strTitle, "Letter, revised");
    EXPECT_FALSE(Aux(file).HasDateTime) << "the date left off stores none";
    EXPECT_EQ(Bundle().GetExhibits().at(kGuid).strExhibitTitle, "Letter, revised");

    // The type typed comes first the next time; the viewer offers no OCR.
    viewer = true;
    answer.bDateOn = true;
    ui->EditProperties(id, 1, false);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].types.front(), "Agreement");
    EXPECT_FALSE(requests[1].bOfferOcr);
    EXPECT_TRUE(Aux(file).DateTime == COleDateTime(2022, 1, 2, 0, 0, 0));

    // Read-only OK, cancel, and another data type write nothing.
    recorder.events.clear();
    const std::string package = qvtest::ReadText(file);
    answer.strTitle = "Not stored";
    ui->EditProperties(id, 1, true);
    EXPECT_TRUE(requests.back().bReadOnly);
    ok = false;
    ui->EditProperties(id, 1, false);
    ok = true;
    ui->EditProperties(id, 0, false);
    ui->EditProperties(CContentId(0, kOther), 1, false);
    EXPECT_EQ(requests.size(), 4u);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(qvtest::ReadText(file) == package);

    // Without a dialog the user hears why nothing happens.
    cui::CPubDocUIController::SetServices({});
    try {
        ui->EditProperties(id, 1, true);
        ADD_FAILURE() << "no exception";
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        EXPECT_EQ(e->GetError(), "The document properties dialog is not available in this version.");
    }
}

}  // namespace
