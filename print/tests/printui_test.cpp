// The print front end: the date word and the print types; a transcript
// printed by path (a protected one from an unprotected copy of the job's
// own, the file unchanged, read back with pdftotext; Cancel at the prompt
// prints nothing); the preview's page-setup request opening the sheet over
// the preview; the one-transcript-sheet rule; the messages of a failed job;
// and the settings checker by edition.
#include "platform/print/printers.h"
#include "adapters/ui/modal.h"
#include "print/ui/previewui.h"
#include "print/ui/printengine.h"
#include "print/ui/printstate.h"
#include "print/ui/printui.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "transcript/stream/auxdata.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/ui/passwordprompt.h"
#include "util/settings.h"

#include "ptxfixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QMessageBox>

#include <cstring>
#include <deque>

#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A sheet that records how it was shown.
class CFakeSheet : public cui::IPageSetupSheet {
public:
    explicit CFakeSheet(std::vector<std::string>& log) : m_log(log) {}
    bool Show(QWidget*, bool isSigned, bool alternate) override
    {
        m_log.push_back(std::string("show") + (isSigned ? " signed" : "") + (alternate ? " alternate" : ""));
        visible = true;
        return true;
    }
    bool IsVisible() const override { return visible; }
    bool visible = false;

private:
    std::vector<std::string>& m_log;
};

// A front end whose transcript handler fails as the test says.
class CFailingPrintUI : public cui::CPrintUI {
public:
    std::unique_ptr<CPreviewHandler> GetPreviewHandler(const std::string&, bool) override
    {
        THROW_SD_EXCEPTION(kSDErrorGeneral, error.c_str(), nullptr);
    }
    std::string error;
};

class PrintFrontEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPrintEngine::ResetLastDialog();
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
        m_oldSessions = SetSessionManager(&m_sessions);
        CPdfPrintersFor();
        m_hook = std::make_unique<CScopedModalHook>([this](QDialog& dialog) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return QMessageBox::Ok;
            }
            if (auto* prompt = qobject_cast<CTranscriptPasswordDlg*>(&dialog)) {
                ++prompts;
                if (passwords.empty())
                    return QDialog::Rejected;
                prompt->PasswordEdit()->setText(QString::fromStdString(passwords.front()));
                passwords.pop_front();
                return QDialog::Accepted;
            }
            if (auto* print = dynamic_cast<CPrintDialog*>(&dialog)) {
                ++printDialogs;
                if (cancelPrint)
                    return QDialog::Rejected;
                print->PrintToFile()->setChecked(true);
                print->accept();
                return QDialog::Accepted;
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(QString::fromStdString(Path("out.pdf")));
                return QDialog::Accepted;
            }
            if (auto* preview = dynamic_cast<CQvPreviewUI*>(&dialog)) {
                ++previews;
                if (onPreview)
                    onPreview(*preview);
                return QDialog::Accepted;
            }
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        });
    }
    void TearDown() override
    {
        m_hook.reset();
        cui::CPrintUI::SetSheetFactory({});
        cui::CPrintUI::SetServices({});
        // A job leaves its theme as the print theme; later suites start
        // from the default one.
        printstate::SetPrintTheme(nullptr);
        m_sessions.CloseAll();
        SetSessionManager(m_oldSessions);
        qvprint::SetPrinterSystem(m_oldPrinters);
        CPrintEngine::ResetLastDialog();
    }
    void CPdfPrintersFor()
    {
        qvprint::CPdfPrinters::SPrinter printer;
        printer.name = "Test Printer";
        printer.dpi = 150;
        m_oldPrinters = qvprint::SetPrinterSystem(std::make_shared<qvprint::CPdfPrinters>(
            std::vector<qvprint::CPdfPrinters::SPrinter>{printer}, "Test Printer"));
    }

    std::string Path(const std::string& name) const { return m_dir.Path() + "/" + name; }

    // Three pages of questions and answers.
    std::string MakeTranscript(const std::string& name, const std::string& password)
    {
        ptxfixture::Spec spec;
        for (uint32_t n = 1; n <= 3; ++n)
            spec.pages.push_back(ptxfixture::QaPage(n, 6, true));
        spec.password = password;
        EXPECT_TRUE(ptxfixture::WriteFile(Path(name), ptxfixture::Build(spec, m_dir.Path())));
        return Path(name);
    }

    std::vector<std::string> boxes;
    std::deque<std::string> passwords;
    int prompts = 0;
    int printDialogs = 0;
    bool cancelPrint = false;
    int previews = 0;
    std::function<void(CQvPreviewUI&)> onPreview;
    qvtest::TempDir m_dir{"qvprintui-"};

private:
    CTXSessionMgr m_sessions;
    CTXSessionMgr* m_oldSessions = nullptr;
    std::shared_ptr<qvprint::IPrinterSystem> m_oldPrinters;
    std::unique_ptr<CScopedModalHook> m_hook;
};

}  // namespace

// 12 March 2010 packs year, month and day; a date that is not valid packs
// as all ones.
TEST(PrintFrontEndDate, PacksYearMonthAndDay)
{
    EXPECT_EQ(cui::CDate(COleDateTime(2010, 3, 12, 0, 0, 0)).GetWord(), (2010u << 16) | (3u << 8) | 12u);
    COleDateTime invalid(2010, 3, 12, 0, 0, 0);
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(cui::CDate(invalid).GetWord(), cui::CDate::kInvalid);
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    EXPECT_EQ(cui::CDate(none).GetWord(), 0xFFFFFFFFu);
}

TEST(PrintFrontEndTypes, PrintTypeByDataTypeLayoutAndImage)
{
    struct Case {
        int dataType;
        bool condensed;
        bool image;
        int type;
    } cases[] = {
        {0, false, false, 1}, {0, true, false, 2},  {0, true, true, 2},   {1, false, true, 14},
        {1, true, true, 15},  {1, false, false, 16}, {1, true, false, 17}, {5, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + (c.condensed ? " condensed" : "") + (c.image ? " image" : ""));
        EXPECT_EQ(cui::CPrintUI::GetPrintType(c.dataType, c.condensed, c.image), c.type);
    }
}

// A protected transcript asks for its password, prints from an unprotected
// copy in the job's own folder and stays as it was; the copy goes with the
// job. Cancel at the prompt prints nothing.
TEST_F(PrintFrontEnd, ProtectedTranscriptPrintsFromACopyOfItsOwn)
{
    const std::string locked = MakeTranscript("locked.ptx", "HUSH");
    const ptxfixture::Bytes before = ptxfixture::ReadFile(locked);
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());

    EXPECT_FALSE(ui.PrintPath(locked, 0, false, false, nullptr));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(printDialogs, 0);

    passwords = {"hush"};
    prompts = 0;
    boxes.clear();
    EXPECT_TRUE(ui.PrintPath(locked, 0, false, false, nullptr));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(ptxfixture::ReadFile(locked), before) << "the transcript itself is never written";
    EXPECT_TRUE(ui.GetTempCopyPath().empty());
    EXPECT_TRUE(qvtest::Exists(Path("out.pdf")));
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const std::string text = qvtest::RunToolText({"pdftotext", Path("out.pdf"), "-"}).value_or("");
    EXPECT_THAT(text, HasSubstr("Did you see the document on page 2?"));
    EXPECT_THAT(text, HasSubstr("Objection, form."));
}

// A stored path in Windows-1252 names a file whose name is UTF-8 on disk:
// the job's copy is made from the file the path names, converted once.
TEST_F(PrintFrontEnd, StoredNameWithAnAccentPrints)
{
    MakeTranscript("Caf\xC3\xA9.ptx", "");
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    EXPECT_TRUE(ui.PrintPath(Path("CAF\xC9.PTX"), 0, false, false, nullptr));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(printDialogs, 1);
    EXPECT_TRUE(qvtest::Exists(Path("out.pdf")));
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    const std::string text = qvtest::RunToolText({"pdftotext", Path("out.pdf"), "-"}).value_or("");
    EXPECT_THAT(text, HasSubstr("Did you see the document on page 2?"));
}

// The preview's Page Setup opens the sheet of what it shows, over the
// preview; a second transcript sheet waits for the one on display, the
// cover page's replaces it.
TEST_F(PrintFrontEnd, PageSetupFromThePreviewAndOneTranscriptSheet)
{
    const std::string plain = MakeTranscript("plain.ptx", "");
    std::vector<cui::SPageSetupSheetRequest> requests;
    std::vector<std::string> shown;
    cui::CPrintUI::SetSheetFactory([&](const cui::SPageSetupSheetRequest& request) {
        requests.push_back(request);
        return std::make_unique<CFakeSheet>(shown);
    });
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    QWidget* previewWindow = nullptr;
    onPreview = [&](CQvPreviewUI& preview) {
        previewWindow = &preview;
        EXPECT_GT(preview.GetPreview()->GetSheetCount(), 2);
        preview.OnCommand(PreviewCmd::kPageSetup);
    };
    EXPECT_TRUE(ui.PreviewTxFullsized(plain, nullptr));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(ui.GetPageSetupType(), 1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, cui::SPageSetupSheetRequest::Kind::Transcript);
    EXPECT_EQ(requests[0].printType, 1);
    EXPECT_EQ(requests[0].parent, previewWindow);
    ASSERT_NE(ui.GetTranscriptSheet(), nullptr);
    EXPECT_TRUE(ui.GetTranscriptSheet()->IsVisible());

    // The word index waits for the sheet on display, which comes to the front.
    boxes.clear();
    shown.clear();
    EXPECT_FALSE(ui.PageSetupWordIndex(plain, nullptr));
    EXPECT_THAT(boxes, ElementsAre(cui::CPrintUI::kCloseSheetText));
    EXPECT_THAT(shown, ElementsAre("show"));
    EXPECT_EQ(requests.size(), 1u);

    // The cover page replaces it without a word.
    boxes.clear();
    CTXAuxData aux;
    EXPECT_TRUE(ui.PageSetupCoverPage(aux, "guid"));
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].printType, 7);
    EXPECT_EQ(ui.GetLastContent().GetIdText(), "guid");
}

// Without a maker of the tests' own the program's sheet opens.
TEST_F(PrintFrontEnd, PageSetupOpensTheProgramsSheet)
{
    const std::string plain = MakeTranscript("plain.ptx", "");
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    EXPECT_TRUE(ui.PageSetupPath(plain, 0, true, false, nullptr));
    ASSERT_NE(ui.GetTranscriptSheet(), nullptr);
    EXPECT_TRUE(ui.GetTranscriptSheet()->IsVisible());
    EXPECT_TRUE(boxes.empty());
}

// A failed job says why: the missing printer in the front end's words,
// anything else in its own, not as a missing printer.
TEST_F(PrintFrontEnd, AFailedJobSaysWhy)
{
    const std::string plain = MakeTranscript("plain.ptx", "");
    CFailingPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    ui.error = kNoDefaultPrinterMessage;
    EXPECT_FALSE(ui.PrintPreviewPath(plain, 0, false, false, nullptr));
    ui.error = "Failed to open the word index.";
    EXPECT_FALSE(ui.PrintPreviewPath(plain, 0, false, false, nullptr));
    EXPECT_THAT(boxes, ElementsAre(cui::CPrintUI::kNoDefaultPrinterText, "Failed to open the word index."));
    EXPECT_EQ(previews, 0);

    // A file that is no transcript stops the word index's print with its
    // own reason; nothing is thrown at the caller.
    boxes.clear();
    ASSERT_TRUE(ptxfixture::WriteFile(Path("notes.ptx"), ptxfixture::Bytes(64, 'x')));
    EXPECT_FALSE(ui.PrintWordIndex(Path("notes.ptx"), nullptr));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("notes.ptx"));
    EXPECT_EQ(printDialogs, 0);
}

// In the viewer edition a new transcript hands the reporter-settings option
// on once and is remembered; the publisher never writes "LastGUID".
TEST_F(PrintFrontEnd, SettingsCheckerByEdition)
{
    std::vector<bool> handed;
    bool viewer = true;
    cui::CPrintUI::SServices services;
    services.isViewerEdition = [&] { return viewer; };
    services.useReporterSettings = [] { return false; };
    services.applyReporterSettings = [&](bool use) { handed.push_back(use); };
    cui::CPrintUI::SetServices(services);
    const std::string id = "checker-" + std::to_string(::getpid());
    { cui::CPrintSettingsChecker first(CContentId(0, id)); }
    { cui::CPrintSettingsChecker again(CContentId(0, id)); }
    EXPECT_THAT(handed, ElementsAre(false));
    viewer = false;
    { cui::CPrintSettingsChecker publisher(CContentId(0, id + "-other")); }
    EXPECT_EQ(handed.size(), 1u);
    viewer = true;
    { cui::CPrintSettingsChecker back(CContentId(0, id)); }
    EXPECT_EQ(handed.size(), 1u) << "the publisher's transcript was not remembered";
}

// A cover page prints from the transcript's own rich text; a print the user
// cancels is no success.
TEST_F(PrintFrontEnd, CoverPagePrintsAndACancelIsNoSuccess)
{
    CTXAuxData aux;
    const std::string rtf = "{\\rtf1\\ansi Cover of the deposition\\par}";
    aux.CoverPageRtf.Allocate(static_cast<uint32_t>(rtf.size() + 1));
    std::memcpy(aux.CoverPageRtf.Text.get(), rtf.c_str(), rtf.size());
    aux.CoverPageRtf.Length = static_cast<uint32_t>(rtf.size());
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    cancelPrint = true;
    EXPECT_FALSE(ui.PrintCoverPage(aux, "guid"));
    cancelPrint = false;
    EXPECT_TRUE(ui.PrintCoverPage(aux, "guid"));
    EXPECT_EQ(printDialogs, 2);
    EXPECT_EQ(ui.GetLastContent().GetIdText(), "guid");
    if (!qvtest::ToolOrSkip("pdftotext"))
        return;
    EXPECT_THAT(qvtest::RunToolText({"pdftotext", Path("out.pdf"), "-"}).value_or(""),
                HasSubstr("Cover of the deposition"));
}

class CFrontEndTestProducer : public CEventProducer {
public:
    std::string ProducerName() const override { return "CFrontEndTestProducer"; }
};

// After an image preview its Page Setup opens the image sheet over the
// preview; a request of the other family only logs.
// An exhibit that cannot be read has nothing to print: the print is
// refused as its preview is, before the print dialog and any file.
TEST_F(PrintFrontEnd, AnUnreadableExhibitStartsNoPrint)
{
    std::ofstream(Path("broken.png")) << "not a picture";
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    EXPECT_FALSE(ui.PrintImage(Path("broken.png"), 1, false));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_THAT(boxes[0], HasSubstr("Error opening"));
    EXPECT_EQ(boxes[1], "Nothing to preview.");
    EXPECT_EQ(printDialogs, 0);
    EXPECT_FALSE(qvtest::Exists(Path("out.pdf")));
}

TEST_F(PrintFrontEnd, ImagePreviewAsksForTheImageSheet)
{
    QImage page(200, 260, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(QString::fromStdString(Path("page.png"))));
    std::vector<cui::SPageSetupSheetRequest> requests;
    std::vector<std::string> shown;
    cui::CPrintUI::SetSheetFactory([&](const cui::SPageSetupSheetRequest& request) {
        requests.push_back(request);
        return std::make_unique<CFakeSheet>(shown);
    });
    cui::CPrintUI ui;
    ASSERT_TRUE(ui.Initialize());
    QWidget* previewWindow = nullptr;
    onPreview = [&](CQvPreviewUI& preview) {
        previewWindow = &preview;
        EXPECT_NE(dynamic_cast<CQvImagePreviewUI*>(&preview), nullptr);
        preview.OnCommand(PreviewCmd::kPageSetup);
    };
    EXPECT_TRUE(ui.PreviewImage(Path("page.png"), 1, true));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(ui.GetPageSetupType(), 15);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, cui::SPageSetupSheetRequest::Kind::Image);
    EXPECT_EQ(requests[0].printType, 15);
    EXPECT_TRUE(requests[0].fromPreview);
    EXPECT_EQ(requests[0].parent, previewWindow);
    EXPECT_EQ(requests[0].setup, ui.GetPrintSettings(1, true));

    CFrontEndTestProducer other;
    other.FireSimple(DrxEventType::kPageSetupFullSize, 21);
    EXPECT_EQ(requests.size(), 1u);
}
