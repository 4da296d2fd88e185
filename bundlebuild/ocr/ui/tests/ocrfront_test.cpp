#include "bundlebuild/ocr/ui/ocrbuild.h"
#include "bundlebuild/ocr/ui/ocrstatusdlg.h"
#include "bundlebuild/ocr/ui/ocrui.h"

#include "bundle/bundlemanager.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundle/pubbundle.h"
#include "bundlebuild/buildservices.h"
#include "bundlebuild/ocr/ocrmanager.h"
#include "bundlebuild/ocr/ocrxmldoc.h"
#include "platform/fs/faultfs.h"
#include "platform/ocr/tests/ocrpage.h"
#include "search/ocrfileindexer.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/logwatch.h"
#include "testsupport/tool.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Counts the OCR front end's run-ended events.
class RunEndedCounter : public CEventConsumer {
public:
    RunEndedCounter() { Subscribe(COCRUIEvent::kType, COCRUIEvent::kRunEnded); }
    void Consume(CDrxEvent*) override { ++count; }
    std::string ConsumerName() const override { return "RunEndedCounter"; }
    int count = 0;
};

class OcrFrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        ::mkdir(P("exhibits").c_str(), 0700);
        cui::CBuildPubOCRUI::SetStartDelayForTest(0);
        CBundleManager* manager = CBundleManager::GetInstance();
        ASSERT_NE(manager, nullptr);
        std::string folder;
        ASSERT_TRUE(manager->CreateWorkingFolder(folder));
    }
    void TearDown() override
    {
        cui::CBaseOCRUIManager::DestroyInstance();
        cui::CBaseOCRUIManager::SetServices({});
        COCRManager::DestroyInstance();
        COCRManager::SetCreateHookForTest({});
        CBundleManager::DeleteInstance();
        cui::CBuildPubOCRUI::SetStartDelayForTest(500);
    }

    std::string P(const std::string& name) const { return m_dir.Path() + "/" + name; }
    CPubBundle* Bundle() { return CBundleManager::GetInstance()->GetCurrentBundle(); }

    cui::CBaseOCRUIManager* Publisher()
    {
        cui::CBaseOCRUIManager::SetServices({[] { return false; }});
        return cui::CBaseOCRUIManager::GetInstance();
    }

    // An image exhibit of one rendered page, in the bundle with its flags.
    std::string AddExhibit(const std::string& guid, const std::string& title, const std::vector<std::string>& lines,
                           bool ocr, bool image = true)
    {
        const std::string png = P(guid + ".png");
        EXPECT_TRUE(ocrtest::RenderTextPage(lines).save(QString::fromStdString(png)));
        CPexAuxData aux;
        aux.GUID = guid;
        aux.Name = title;
        const std::vector<std::string> images{png};
        const std::string pex = P("exhibits/" + guid + ".pex");
        EXPECT_EQ(CPEXFileFactory::ConstructImagePEXFile(pex, &images, &aux, 1, {}), kPexBuildOk);
        CPubBundleExhibit exhibit;
        exhibit.strGuid = guid;
        exhibit.strExhibitName = "Exhibit " + guid.substr(0, 1);
        exhibit.strExhibitTitle = title;
        exhibit.bOCR = ocr;
        exhibit.SetImage(image);
        CPubBundleLocator locator;
        locator.strPath = pex;
        locator.strPathType = "FULL";
        locator.strImageType = "PEX";
        exhibit.AddLocator(locator);
        EXPECT_TRUE(Bundle()->AddExhibit(exhibit));
        return pex;
    }

    bool FlagOf(const std::string& guid)
    {
        CPubBundleExhibit exhibit;
        EXPECT_TRUE(Bundle()->GetExhibit(CContentId(0, guid), exhibit));
        return exhibit.bOCR;
    }

    static CPexAuxData AuxOf(const std::string& pex)
    {
        CReaderPEX reader;
        CPexAuxData aux;
        EXPECT_TRUE(reader.Open(pex));
        EXPECT_TRUE(reader.ReadAuxData(&aux, 0xFFFFFFFFu));
        return aux;
    }

    // The words of the package's OCR member as the word index reads them.
    static std::vector<std::string> IndexedWords(const std::string& pex)
    {
        CReaderPEX reader;
        std::string ocr;
        std::vector<std::string> words;
        if (!reader.Open(pex) || !reader.ExtractOcr(ocr))
            return words;
        COcrFileIndexer indexer;
        EXPECT_TRUE(indexer.Open(ocr));
        const char* text = nullptr;
        uint16_t page = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        while (indexer.GetNextOcrWord(text, page, x1, y1, x2, y2)) {
            EXPECT_EQ(page, 1);
            EXPECT_LT(x1, x2);
            words.push_back(text);
        }
        return words;
    }

    // Runs the progress dialog for real (it ends when the worker is done)
    // and answers message boxes with OK, keeping their texts.
    ModalHook Script(bool cancelAtOnce = false)
    {
        return [this, cancelAtOnce](QDialog& dialog) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                m_boxes.push_back(box->text().toStdString());
                return QMessageBox::Ok;
            }
            if (auto* progress = dynamic_cast<cui::CBuildPubOCRProgressDlg*>(&dialog)) {
                if (cancelAtOnce)
                    progress->OnCancel();
                const int result = progress->exec();
                m_caption = progress->windowTitle().toStdString();
                m_cancelEnabled = progress->CancelButton()->isEnabled();
                m_overall = progress->OverallBar()->value();
                return result;
            }
            return QDialog::Rejected;
        };
    }

    qvtest::TempDir m_dir{"ocrfront-"};
    qvtest::ScopedEnv m_registry{"QUOVELLA_REGISTRY_DIR", m_dir.Path()};
    std::vector<std::string> m_boxes;
    std::string m_caption;
    bool m_cancelEnabled = true;
    int m_overall = -1;
};

// As the program starts (the viewer edition), the front end only logs and
// never runs or announces anything.
TEST_F(OcrFrontEnd, ViewerFormOnlyLogs)
{
    AddExhibit("A0000000-0000-0000-0000-000000000001", "Invoice", {"Invoice"}, true);
    qvtest::LogWatch log(0);
    RunEndedCounter ended;
    cui::CBaseOCRUIManager* front = cui::CBaseOCRUIManager::GetInstance();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->ConsumerName(), "BaseOCRUIManager");
    CScopedModalHook hook([](QDialog&) -> int {
        ADD_FAILURE() << "no dialog in the viewer edition";
        return QDialog::Rejected;
    });
    front->RunOCR();
    front->RunOCRStatusDialog();
    std::vector<cui::CBuildPubOCRInfo> list;
    front->GetImagesToOCR(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(front->GetDescriptionString(1), "");
    EXPECT_EQ(ended.count, 0);
    EXPECT_NE(log.Text().find("CBaseOCRUIManager RunOCR"), std::string::npos);
    EXPECT_NE(log.Text().find("CBaseOCRUIManager GetImagesToOCR"), std::string::npos);
}

// A run reads the waiting image exhibit on the worker, stores its words as
// the package's OCR (what the word index reads), leaves the others alone
// and announces its end; a second run finds nothing to read.
TEST_F(OcrFrontEnd, RunReadsWaitingExhibitsAndAnnounces)
{
    const std::string waiting = AddExhibit("B0000000-0000-0000-0000-000000000001", "Bill", {"Bill of Lading"}, true);
    const std::string off = AddExhibit("B0000000-0000-0000-0000-000000000002", "Memo", {"Memo"}, false);
    cui::CBaseOCRUIManager* front = Publisher();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->ConsumerName(), "PubOCRUIManager");
    std::vector<cui::CBuildPubOCRInfo> list;
    front->GetImagesToOCR(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].strName, "Bill");
    EXPECT_TRUE(list[0].bFlag);

    RunEndedCounter ended;
    CScopedModalHook hook(Script());
    front->RunOCR();
    EXPECT_EQ(ended.count, 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_caption, "OCR Documents");
    EXPECT_EQ(m_overall, 1000);
    EXPECT_EQ(IndexedWords(waiting), (std::vector<std::string>{"Bill", "of", "Lading"}));
    EXPECT_TRUE(AuxOf(waiting).HasOcr);
    EXPECT_EQ(AuxOf(waiting).OcrFile.ID, "B0000000-0000-0000-0000-000000000001");
    EXPECT_TRUE(FlagOf("B0000000-0000-0000-0000-000000000001"));
    EXPECT_FALSE(AuxOf(off).HasOcr);

    list.clear();
    front->GetImagesToOCR(list);
    EXPECT_TRUE(list.empty());
}

// Without exhibits nothing is read, no box is shown, and the end is still
// announced.
TEST_F(OcrFrontEnd, EmptyBundleStillAnnounces)
{
    cui::CBaseOCRUIManager* front = Publisher();
    qvtest::LogWatch log(0);
    RunEndedCounter ended;
    CScopedModalHook hook(Script());
    front->RunOCR();
    EXPECT_EQ(ended.count, 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_NE(log.Text().find("no exhibits to check"), std::string::npos);
}

// Cancel: the caption says so, the button is disabled, nothing is read,
// every waiting exhibit has its flag turned off and the box says why.
TEST_F(OcrFrontEnd, CancelHaltsTheRun)
{
    const std::string first = AddExhibit("C0000000-0000-0000-0000-000000000001", "One", {"One"}, true);
    const std::string second = AddExhibit("C0000000-0000-0000-0000-000000000002", "Two", {"Two"}, true);
    cui::CBaseOCRUIManager* front = Publisher();
    RunEndedCounter ended;
    CScopedModalHook hook(Script(true));
    front->RunOCR();
    EXPECT_EQ(ended.count, 1);
    EXPECT_EQ(m_caption, "OCR Documents (Cancelling...)");
    EXPECT_FALSE(m_cancelEnabled);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"The OCR Engine has been halted."});
    EXPECT_FALSE(AuxOf(first).HasOcr);
    EXPECT_FALSE(AuxOf(second).HasOcr);
    EXPECT_FALSE(FlagOf("C0000000-0000-0000-0000-000000000001"));
    EXPECT_FALSE(FlagOf("C0000000-0000-0000-0000-000000000002"));
}

// Without a working folder nothing can be read, which says nothing about
// the exhibits: the run fails with the reason and every flag stays on.
TEST_F(OcrFrontEnd, NoWorkingFolderFailsAndKeepsTheFlags)
{
    const std::string pex = AddExhibit("F0000000-0000-0000-0000-000000000001", "Folio", {"Folio"}, true);
    cui::CBaseOCRUIManager* front = Publisher();
    RunEndedCounter ended;
    CScopedModalHook hook(Script());
    {
        qvtest::ScopedEnv tmp("TMPDIR", P("no-such-folder"));
        front->RunOCR();
    }
    EXPECT_EQ(ended.count, 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("could not make its working folder in \"" + P("no-such-folder/") + "\""),
              std::string::npos)
        << m_boxes[0];
    EXPECT_NE(m_boxes[0].find(std::strerror(ENOENT)), std::string::npos) << m_boxes[0];
    EXPECT_TRUE(FlagOf("F0000000-0000-0000-0000-000000000001"));
    EXPECT_FALSE(AuxOf(pex).HasOcr);
}

// A package that cannot be rewritten keeps its bytes, and the user hears of
// it: the run is not reported as a success.
TEST_F(OcrFrontEnd, FailedStoreLeavesTheExhibitAndIsReported)
{
    const std::string pex = AddExhibit("D0000000-0000-0000-0000-000000000001", "Deed", {"Deed"}, true);
    const std::string before = qvtest::ReadText(pex);
    cui::CBaseOCRUIManager* front = Publisher();
    CScopedModalHook hook(Script());
    {
        const std::string exhibits = P("exhibits");
        platform::fs::FaultScope fault([exhibits](platform::fs::Op op, const std::string& path, int64_t, size_t) {
            return op == platform::fs::Op::Write && path.find(exhibits) != std::string::npos ? ENOSPC : 0;
        });
        front->RunOCR();
    }
    EXPECT_EQ(qvtest::ReadText(pex), before);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("could not save data to the drive for document \"Deed\""), std::string::npos);
    EXPECT_FALSE(FlagOf("D0000000-0000-0000-0000-000000000001"));
}

// Two exhibits whose pages cannot be read: both flags go off and only the
// last failure is shown.
TEST_F(OcrFrontEnd, OnlyTheLastFailureIsShown)
{
    for (const char* guid : {"E1000000-0000-0000-0000-000000000001", "E2000000-0000-0000-0000-000000000002"}) {
        const std::string pex = AddExhibit(guid, guid[1] == '1' ? "First" : "Second", {"x"}, true);
        // The page member is not an image at all.
        qvtest::WriteText(P("broken.png"), "not a picture");
        CPexAuxData aux = AuxOf(pex);
        const std::vector<std::string> images{P("broken.png")};
        ::unlink(pex.c_str());
        ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(pex, &images, &aux, 1, {}), kPexBuildOk);
    }
    cui::CBaseOCRUIManager* front = Publisher();
    CScopedModalHook hook(Script());
    front->RunOCR();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "The OCR Engine could not find the image files for document \"Second\".");
    EXPECT_FALSE(FlagOf("E1000000-0000-0000-0000-000000000001"));
    EXPECT_FALSE(FlagOf("E2000000-0000-0000-0000-000000000002"));
}

// A document with one page of two that cannot be read keeps the text of the
// other: it is stored, the flag stays on, and the box names the document.
TEST_F(OcrFrontEnd, PartlyReadDocumentKeepsWhatWasRead)
{
    const std::string guid = "E3000000-0000-0000-0000-000000000003";
    const std::string pex = AddExhibit(guid, "Half", {"Deed of Trust"}, true);
    qvtest::WriteText(P("broken.png"), "not a picture");
    CPexAuxData aux = AuxOf(pex);
    const std::vector<std::string> images{P(guid + ".png"), P("broken.png")};
    ::unlink(pex.c_str());
    ASSERT_EQ(CPEXFileFactory::ConstructImagePEXFile(pex, &images, &aux, 1, {}), kPexBuildOk);
    cui::CBaseOCRUIManager* front = Publisher();
    CScopedModalHook hook(Script());
    front->RunOCR();
    EXPECT_EQ(m_boxes, std::vector<std::string>{"The OCR Engine could not read every page of document \"Half\". "
                                                "The text of the pages it read was saved."});
    EXPECT_TRUE(AuxOf(pex).HasOcr);
    EXPECT_EQ(IndexedWords(pex), (std::vector<std::string>{"Deed", "of", "Trust"}));
    EXPECT_TRUE(FlagOf(guid));
}

// A package that is not an image exhibit is not read; its flag goes off and
// no failure box is shown for it.
TEST_F(OcrFrontEnd, TextExhibitIsNotRead)
{
    const std::string pex = AddExhibit("E0000000-0000-0000-0000-000000000001", "Notes", {"Notes"}, true);
    CPexAuxData aux = AuxOf(pex);
    aux.IsImage = false;
    CWriterPEX writer;
    ASSERT_TRUE(writer.ReplaceAuxData(pex, &aux));
    cui::CBaseOCRUIManager* front = Publisher();
    CScopedModalHook hook(Script());
    front->RunOCR();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(FlagOf("E0000000-0000-0000-0000-000000000001"));
    EXPECT_FALSE(AuxOf(pex).HasOcr);
}

// Adding a document starts a run only for an image with its OCR flag set.
TEST_F(OcrFrontEnd, NewContentStartsARunOnlyForOcrImages)
{
    cui::CBaseOCRUIManager* front = Publisher();
    ASSERT_NE(front, nullptr);
    RunEndedCounter ended;
    CScopedModalHook hook(Script());
    CEventProducer* sender = front;
    struct Row {
        const char* name;
        bool image;
        bool ocr;
        int runs;
    };
    const Row rows[] = {{"not an image", false, true, 0}, {"OCR off", true, false, 0}, {"OCR image", true, true, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ended.count = 0;
        CPubBundleExhibit exhibit;
        exhibit.SetImage(row.image);
        exhibit.bOCR = row.ocr;
        CPubBundleDocumentEvent added(BundleEvent::kDocExhibitAdded, &exhibit, CContentId(0, exhibit.strGuid));
        sender->Fire(&added);
        EXPECT_EQ(ended.count, row.runs);
    }
}

// Without an OCR manager the publisher form does not initialise.
TEST_F(OcrFrontEnd, NoOcrManagerNoFrontEnd)
{
    COCRManager::SetCreateHookForTest([] { return false; });
    EXPECT_EQ(Publisher(), nullptr);
}

// Status changes: turn-offs first, only of the given type; turning off
// clears the package's entry but keeps its member; unknown ids are logged.
TEST_F(OcrFrontEnd, ChangeOcrStatusForType)
{
    const std::string done = AddExhibit("F0000000-0000-0000-0000-000000000001", "Done", {"Done"}, true);
    AddExhibit("F0000000-0000-0000-0000-000000000002", "Later", {"Later"}, false);
    cui::CBaseOCRUIManager* front = Publisher();
    {
        CScopedModalHook hook(Script());
        front->RunOCR();
    }
    ASSERT_TRUE(AuxOf(done).HasOcr);

    std::vector<cui::CPubOCRStatus> off{{1, CContentId(0, "F0000000-0000-0000-0000-000000000001"), false},
                                        {1, CContentId(0, "F0000000-0000-0000-0000-00000000dead"), false},
                                        {0, CContentId(0, "F0000000-0000-0000-0000-000000000002"), false}};
    std::vector<cui::CPubOCRStatus> on{{1, CContentId(0, "F0000000-0000-0000-0000-000000000002"), true}};
    qvtest::LogWatch log(0);
    bool changed = false;
    front->ChangeOCRStatusForType(1, changed, off, on);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(FlagOf("F0000000-0000-0000-0000-000000000001"));
    EXPECT_TRUE(FlagOf("F0000000-0000-0000-0000-000000000002"));
    EXPECT_FALSE(AuxOf(done).HasOcr);
    EXPECT_EQ(IndexedWords(done), std::vector<std::string>{"Done"});
    const std::string text = log.Text();
    EXPECT_NE(text.find("OCR Manager UI: FAILED BUNDLE LOOKUP Document OCR OFF for id "
                        "F0000000-0000-0000-0000-00000000dead."),
              std::string::npos);
    EXPECT_NE(text.find("OCR Manager UI: Document OCR ON for guid F0000000-0000-0000-0000-000000000002 name Later."),
              std::string::npos);
    EXPECT_LT(text.find("OCR OFF for guid F0000000-0000-0000-0000-000000000001"),
              text.find("OCR ON for guid F0000000-0000-0000-0000-000000000002"));

    // Turned on again, it waits for the next run.
    std::vector<cui::CPubOCRStatus> none;
    std::vector<cui::CPubOCRStatus> again{{1, CContentId(0, "F0000000-0000-0000-0000-000000000001"), true}};
    front->ChangeOCRStatusForType(1, changed, none, again);
    std::vector<cui::CBuildPubOCRInfo> list;
    front->GetImagesToOCR(list);
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(front->GetDescriptionString(0), "Content");
}

// ---------------------------------------------------------------- status dialog

// The rows are the image exhibits with their display texts and flags; Select
// All and one row unchecked give the differences only.
TEST_F(OcrFrontEnd, StatusDialogListsImagesAndReportsChanges)
{
    AddExhibit("A1000000-0000-0000-0000-000000000001", "Contract", {"x"}, true);
    AddExhibit("A2000000-0000-0000-0000-000000000002", "Letter", {"x"}, false);
    AddExhibit("A3000000-0000-0000-0000-000000000003", "Photo", {"x"}, false);
    AddExhibit("A4000000-0000-0000-0000-000000000004", "Native", {"x"}, false, false);

    {
        COCRStatusDlg unchanged(nullptr);
        EXPECT_EQ(unchanged.windowTitle(), "OCR Status");
        ASSERT_EQ(unchanged.List()->GetItemCount(), 3);
        EXPECT_EQ(unchanged.List()->GetItemText(0), "Exhibit A Contract");
        EXPECT_TRUE(unchanged.List()->GetCheck(0));
        EXPECT_FALSE(unchanged.List()->GetCheck(1));
        EXPECT_EQ(unchanged.List()->GetColumnCaption(1), "Title");
        EXPECT_EQ(unchanged.List()->GetHeaderCheckState(), 2);
        EXPECT_TRUE(unchanged.SelectAllButton()->isEnabled());
        unchanged.accept();
        EXPECT_TRUE(unchanged.GetTurnOffList().empty());
        EXPECT_TRUE(unchanged.GetTurnOnList().empty());
    }

    COCRStatusDlg dialog(nullptr);
    dialog.OnSelectAll();
    dialog.SetRowChecked(0, false);  // Contract: was on
    dialog.SetRowChecked(2, false);  // Photo: was off
    EXPECT_FALSE(dialog.State().AllSelected(3));
    dialog.accept();
    ASSERT_EQ(dialog.GetTurnOffList().size(), 1u);
    EXPECT_EQ(dialog.GetTurnOffList()[0].id.GetIdText(), "A1000000-0000-0000-0000-000000000001");
    ASSERT_EQ(dialog.GetTurnOnList().size(), 1u);
    EXPECT_EQ(dialog.GetTurnOnList()[0].id.GetIdText(), "A2000000-0000-0000-0000-000000000002");
    EXPECT_TRUE(dialog.GetTurnOnList()[0].bOcr);
    EXPECT_EQ(dialog.GetTurnOnList()[0].nDataType, 1);
}

TEST_F(OcrFrontEnd, StatusDialogWithoutOcrManagerIsDisabled)
{
    AddExhibit("A1000000-0000-0000-0000-000000000001", "Contract", {"x"}, true);
    COCRManager::SetCreateHookForTest([] { return false; });
    COCRStatusDlg dialog(nullptr);
    EXPECT_FALSE(dialog.List()->isEnabled());
    EXPECT_FALSE(dialog.SelectAllButton()->isEnabled());
    EXPECT_FALSE(dialog.SelectNoneButton()->isEnabled());
    dialog.OnSelectNone();
    EXPECT_FALSE(dialog.SelectAllButton()->isEnabled());
    dialog.accept();
    EXPECT_TRUE(dialog.GetTurnOffList().empty());
    EXPECT_TRUE(dialog.GetTurnOnList().empty());
}

// OK remembers the placement under "OCRStatus"; Cancel does not.
TEST_F(OcrFrontEnd, StatusDialogRemembersItsPlacementOnOk)
{
    SetSettingsRootKeyPath(std::string("SOFTWARE\\Quovella\\OcrTest"));
    struct RootBack {
        ~RootBack() { SetSettingsRootKeyPath(std::nullopt); }
    } rootBack;
    struct Placement : CDrxSettings {
        std::string GetKeyName() const override { return "OCRStatus"; }
    } stored;
    int32_t left = -1;
    {
        COCRStatusDlg dialog(nullptr);
        dialog.setGeometry(40, 50, 300, 200);
        dialog.reject();
    }
    stored.GetInt("NormalLeft", left, -1);
    EXPECT_EQ(left, -1);
    {
        COCRStatusDlg dialog(nullptr);
        dialog.setGeometry(40, 50, 300, 200);
        dialog.accept();
    }
    stored.GetInt("NormalLeft", left, -1);
    EXPECT_NE(left, -1);
}

// The progress dialog's messages: ranges, positions clamped (a zero leaves
// a bar alone), the status text taken over and freed, and the end.
TEST(OcrProgressDialog, HandlesItsMessages)
{
    cui::CBuildPubOCRUI run(nullptr);
    cui::CBuildPubOCRProgressDlg dialog(run, nullptr);
    SendMessage(&dialog, cui::kWmOcrRange, 0, 1000);
    SendMessage(&dialog, cui::kWmOcrPositions, 400, 1500);
    EXPECT_EQ(dialog.PageBar()->value(), 400);
    EXPECT_EQ(dialog.OverallBar()->value(), 1000);
    SendMessage(&dialog, cui::kWmOcrPositions, 0, 250);
    EXPECT_EQ(dialog.PageBar()->value(), 400);
    EXPECT_EQ(dialog.OverallBar()->value(), 250);
    SendMessage(&dialog, cui::kWmOcrResetOverall);
    EXPECT_EQ(dialog.OverallBar()->value(), 0);
    SendMessage(&dialog, cui::kWmOcrStatusText, 0, reinterpret_cast<intptr_t>(new std::string("Reading...")));
    EXPECT_EQ(dialog.StatusLine()->text(), "Reading...");
    dialog.OnCancel();
    EXPECT_TRUE(dialog.IsCancelled());
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    SendMessage(&dialog, cui::kWmOcrFinished, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The selection state's rules, row by row.
TEST(OcrSelectionState, ModesAndExceptions)
{
    const COCRId a(CContentId(0, "a")), b(CContentId(0, "b"));
    COCRSelectionState state;
    EXPECT_TRUE(state.NoneSelected(2));
    state.SetChecked(a, true);
    EXPECT_TRUE(state.IsChecked(a));
    EXPECT_FALSE(state.IsChecked(b));
    state.SetChecked(b, true);
    EXPECT_TRUE(state.AllSelected(2));
    state.SelectNone();
    EXPECT_FALSE(state.IsChecked(a));
    state.SelectAll();
    EXPECT_TRUE(state.IsChecked(b));
    EXPECT_TRUE(state.AllSelected(2));
    state.SetChecked(b, false);
    EXPECT_FALSE(state.IsChecked(b));
    EXPECT_TRUE(state.IsChecked(a));
    state.SetChecked(a, false);
    EXPECT_TRUE(state.NoneSelected(2));
    state.SetChecked(a, true);
    EXPECT_TRUE(state.IsChecked(a));
}

// Progress arithmetic on the 0 to 1000 scale, with no dialog to post to.
TEST(OcrProgress, CopiesAndFailureTexts)
{
    qvtest::TempDir dir("ocrprogress-");
    cui::COcrProgress progress(nullptr, dir.Path());
    progress.SetFileCount(2);
    progress.SetPageCount(3);
    EXPECT_TRUE(progress.StartFile());
    EXPECT_TRUE(progress.OCRUpdateProgress());
    EXPECT_TRUE(progress.EndFile());

    // No image, a missing source, a JPEG target already there: no copy.
    std::string jpeg;
    EXPECT_FALSE(progress.SaveImageAsJpg(dir.Path() + "/a.png", jpeg, 0, nullptr));
    EXPECT_EQ(cui::OcrFailureMessage(5, "Deed"), "The OCR Engine could not find the image files for document \"Deed\".");
    EXPECT_EQ(cui::OcrFailureMessage(7, "Deed"), "The OCR Engine was not able to correctly analyze document \"Deed\".");
    EXPECT_EQ(cui::OcrFailureMessage(12, "Deed"),
              "The OCR Engine encountered an unknown error while performing OCR on document \"Deed\". Error 12.");
}

}  // namespace
