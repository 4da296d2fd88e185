// The print engine: the order of sheets for copies, collation, duplex and
// manual duplex, its failures and messages, the printer choice with its
// settings per printer, and a job printed to a PDF file through a handler of
// the tests' own (read back with pdfinfo and pdftotext).
#include "platform/print/printers.h"
#include "platform/registry/registry.h"
#include "adapters/ui/modal.h"
#include "print/ui/baseprinthandler.h"
#include "print/ui/printengine.h"
#include "testsupport/env.h"
#include "testsupport/files.h"
#include "testsupport/tool.h"
#include "util/dialogfolders.h"
#include "util/settings.h"
#include "util/ui/messagebox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <filesystem>

using namespace qvprint;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Logs the job: documents, and each sheet as what was drawn on it.
class CJobLog : public CDC {
public:
    // No device stands behind this DC: the base gets a null pointer and made-up sheet metrics, so
    // the log is its whole output.
    CJobLog() : CDC(nullptr, SDeviceCaps::ForSheet(100, 100, 8.5, 11)) {}
    // The file name is kept even when the start is refused, but "doc" is not logged. An empty log
    // therefore means no document began, whatever `files` holds.
    bool StartDoc(const std::string&, const std::string& file) override
    {
        files.push_back(file);
        if (failStartDoc)
            return false;
        log.push_back("doc");
        return true;
    }
    bool EndDoc() override
    {
        // Logged before the result is known, so a refused end still shows as "end". The counter is
        // at least 1 when compared, which is why 0 in failEndDoc never matches.
        log.push_back("end");
        return ++m_nEndedDocs != failEndDoc;
    }
    bool AbortDoc() override
    {
        log.push_back("abort");
        return true;
    }
    bool StartPage() override
    {
        // Clearing here makes blanks visible: a page that ends without a Draw() in between is
        // still empty in EndPage() and is logged as "blank".
        m_page.clear();
        return true;
    }
    bool EndPage() override
    {
        // A failing page is logged too, so the expected logs show it just before "abort".
        log.push_back(m_page.empty() ? "blank" : m_page);
        return ++m_nEnded != failEndPage;
    }
    // The engine counts pages from 0 and the log from 1, with b for a back and f for a front:
    // Draw(1, 1) gives "2b".
    void Draw(int page, int side) { m_page = std::to_string(page + 1) + (side ? "b" : "f"); }

    std::vector<std::string> log;
    std::vector<std::string> files;
    int failEndPage = 0;  // the n-th EndPage fails (0: none)
    bool failStartDoc = false;
    int failEndDoc = 0;  // the n-th EndDoc fails (0: none)

private:
    std::string m_page;
    // Both counters run on over all documents of this DC and are not reset by StartDoc(), so each
    // case needs a fresh CJobLog.
    int m_nEnded = 0;
    int m_nEndedDocs = 0;
};

// An engine that writes down what it is asked to draw. The cast is unchecked, so PrintRange() may
// be given nothing but a CJobLog here.
class CLogEngine : public CPrintEngine {
public:
    bool DrawPage(CDC* dc, int page, int side, void*) override
    {
        static_cast<CJobLog*>(dc)->Draw(page, side);
        return true;
    }
};

// Message boxes seen, each answered with its first button or the one asked for.
struct SBoxes {
    std::vector<std::string> texts;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::string file;  // the answer of a file dialog; empty: cancel
    int printDialogs = 0;
};

// Gives each test three known printers and answers every modal dialog in code, so nothing waits
// for a user. Tests steer the answers through m_boxes and read there what was shown.
class PrintEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last dialog's choices belong to the class and not to one engine, so they are dropped
        // before and after each test to keep one test's printer out of the next.
        CPrintEngine::ResetLastDialog();
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
        // The process id keeps test runs going on at the same time from writing or deleting each
        // other's file.
        m_pdf = (std::filesystem::temp_directory_path() / ("qv_engine_" + std::to_string(::getpid()) + ".prn"))
                    .string();
        // The flags are duplex, most copies and collation: Simple can do none of it, Duplex all of
        // it, and Copier takes copies but cannot collate them. The copy and duplex tests depend on
        // these differences.
        Install({Printer("Simple", false, 1, false), Printer("Duplex", true, 99, true),
                 Printer("Copier", false, 99, false)},
                "Simple");
        m_hook = std::make_unique<CScopedModalHook>([this](QDialog& dialog) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                m_boxes.texts.push_back(box->text().toStdString());
                // button() gives null when the box lacks the wanted button, and then the first one
                // is clicked. The click carries the answer; the 0 returned is the same for each
                // button.
                QAbstractButton* button = box->button(m_boxes.answer);
                (button ? button : box->buttons().front())->click();
                return 0;
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                EXPECT_EQ(files->windowTitle().toStdString(), "Print to file");
                // Cancelling is the default, so a test that wants a file has to set the path
                // before it prints.
                if (m_boxes.file.empty())
                    return QDialog::Rejected;
                files->selectFile(QString::fromStdString(m_boxes.file));
                return QDialog::Accepted;
            }
            if (auto* print = dynamic_cast<CPrintDialog*>(&dialog)) {
                ++m_boxes.printDialogs;
                // accept() is what carries the dialog's fields over to the engine and the
                // SPrintDlg; returning Accepted alone would not run it.
                print->accept();
                return QDialog::Accepted;
            }
            // A dialog nobody planned for fails the test instead of hanging it.
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return 0;
        });
    }
    void TearDown() override
    {
        SetPrinterSystem(m_before);
        // A test that wrote no file is no problem: remove() just returns false when there is
        // nothing to delete.
        std::filesystem::remove(m_pdf);
        CPrintEngine::ResetLastDialog();
    }

    static CPdfPrinters::SPrinter Printer(const char* name, bool duplex, int maxCopies, bool collate)
    {
        CPdfPrinters::SPrinter printer;
        printer.name = name;
        // The same three fields are marked for each printer, so printers differ only in the values
        // below.
        printer.caps.fields = kDmCopies | kDmCollate | kDmDuplex;
        printer.caps.duplex = duplex;
        printer.caps.maxCopies = maxCopies;
        printer.caps.collate = collate;
        return printer;
    }
    void Install(std::vector<CPdfPrinters::SPrinter> printers, const char* defaultPrinter)
    {
        m_printers = std::make_shared<CPdfPrinters>(std::move(printers), defaultPrinter);
        auto before = SetPrinterSystem(m_printers);
        // Only the first call remembers the system that was there before. NoPrinterInstalled
        // installs a second time, and without the flag TearDown() would put back this fixture's
        // printers instead of the original ones.
        if (!m_installed) {
            m_before = before;
            m_installed = true;
        }
    }

    // Kept under its concrete type, because the tests ask it for LastDevMode(), the settings the
    // printer was last opened with.
    std::shared_ptr<CPdfPrinters> m_printers;
    std::shared_ptr<IPrinterSystem> m_before;
    bool m_installed = false;
    std::unique_ptr<CScopedModalHook> m_hook;
    SBoxes m_boxes;
    std::string m_pdf;
};

}  // namespace

// Each case compares the whole log. In duplex, pages 1 to 3 make the sheets 1f/2b and 3f/blank,
// and uncollated copies repeat a sheet before the next one starts. Manual duplex sends the backs
// as a document of their own, padded with a blank for the odd last page, and then the fronts.
// Reversing turns round the backs, blank included, and leaves the fronts alone.
TEST_F(PrintEngine, OrderOfSheets)
{
    struct Case {
        const char* name;
        int copies;
        bool collate;
        int autoDuplex;
        bool manual;
        bool reverse;
        bool forceDuplex;
        // Both ends are counted from 1 and included: 2 to 3 prints 2f and 3f.
        int first;
        int last;
        std::vector<std::string> log;
    } cases[] = {
        {"two collated copies", 2, true, 0, false, false, false, 1, 2, {"doc", "1f", "2f", "1f", "2f", "end"}},
        {"two copies, not collated", 2, false, 0, false, false, false, 1, 2, {"doc", "1f", "1f", "2f", "2f", "end"}},
        {"duplex, two copies",
         2,
         false,
         1,
         false,
         false,
         false,
         1,
         3,
         {"doc", "1f", "2b", "1f", "2b", "3f", "blank", "3f", "blank", "end"}},
        {"manual duplex",
         1,
         false,
         0,
         true,
         false,
         false,
         1,
         5,
         {"doc", "2b", "4b", "blank", "end", "doc", "1f", "3f", "5f", "end"}},
        {"manual duplex, reversed",
         1,
         false,
         0,
         true,
         true,
         false,
         1,
         5,
         {"doc", "blank", "4b", "2b", "end", "doc", "1f", "3f", "5f", "end"}},
        {"manual duplex, one page", 1, false, 0, true, false, false, 1, 1, {"doc", "1f", "end"}},
        {"forced duplex, one page", 1, false, 0, false, false, true, 1, 1, {"doc", "1f", "blank", "end"}},
        {"a range from page 2", 1, false, 0, false, false, false, 2, 3, {"doc", "2f", "3f", "end"}},
    };
    for (const Case& c : cases) {
        CLogEngine engine;
        engine.m_nCopies = c.copies;
        engine.m_bCollate = c.collate;
        engine.m_nAutoDuplex = c.autoDuplex;
        engine.m_bManualDuplex = c.manual;
        engine.m_bManualDuplexReverse = c.reverse;
        engine.m_bForceDuplex = c.forceDuplex;
        CJobLog dc;
        // Besides forgetting the boxes of the case before, this sets the answer back to Ok, which
        // manual duplex needs to go on to its fronts.
        m_boxes = {};
        EXPECT_TRUE(engine.PrintRange(nullptr, "Job", &dc, c.first, c.last, true, true, nullptr)) << c.name;
        EXPECT_EQ(dc.log, c.log) << c.name;
        // A single page has no back to print first, so it goes out in one document and nobody is
        // asked to turn the paper.
        const bool prompted = c.manual && c.first < c.last;
        EXPECT_EQ(m_boxes.texts, prompted ? std::vector<std::string>{kManualDuplexPrompt} : std::vector<std::string>{})
            << c.name;
    }
}

// The prompt comes between the two documents. By then the backs are closed with "end", so
// cancelling has nothing to abort and just leaves the fronts out. Four pages fill two sheets,
// hence no blank.
TEST_F(PrintEngine, ManualDuplexCancelledAtThePrompt)
{
    CLogEngine engine;
    engine.m_bManualDuplex = 1;
    engine.m_bPrintToFile = true;
    m_boxes.answer = QMessageBox::Cancel;
    m_boxes.file = m_pdf;
    CJobLog dc;
    EXPECT_FALSE(engine.PrintRange(nullptr, "Job", &dc, 1, 4, true, true, nullptr));
    EXPECT_THAT(dc.log, ElementsAre("doc", "2b", "4b", "end")) << "the backs stay printed, no second document";
    EXPECT_EQ(dc.files.size(), 1u) << "no second file dialog";
}

// Every sheet the printer refuses is told, naming the page, and the job
// answers false; the message comes with or without a progress window.
TEST_F(PrintEngine, FailedSheetsAreTold)
{
    const std::string failed = kPrintJobFailedMessage;
    // The page number is the one the user sees, counted from 1. With 0 there is no page to name,
    // and the blank is reported on its own.
    EXPECT_EQ(CPrintEngine::PrintFailedText(2, false), failed + "\r\n\r\nPage 2 could not be printed.");
    EXPECT_EQ(CPrintEngine::PrintFailedText(3, true),
              failed + "\r\n\r\nThe blank page after page 3 could not be printed.");
    EXPECT_EQ(CPrintEngine::PrintFailedText(0, true), failed + "\r\n\r\nA blank page could not be printed.");

    QWidget owner;
    struct Case {
        const char* name;
        int copies;
        int autoDuplex;
        // Counts finished sides and not page numbers. In the range from page 3 the 2nd side is
        // page 4, and with two duplex copies the 6th side, after 1f 2b 1f 2b 3f, is the blank
        // behind page 3.
        int failEndPage;
        int first;
        int last;
        bool withOwner;
        std::vector<std::string> log;
        std::string text;
    } cases[] = {
        // One copy: the document is ended, the job false.
        {"blank back, one copy", 1, 1, 4, 1, 3, true, {"doc", "1f", "2b", "3f", "blank", "end"},
         CPrintEngine::PrintFailedText(3, true)},
        // Two copies: the next copy stops the job, aborted.
        {"blank back, two copies", 2, 1, 6, 1, 3, true, {"doc", "1f", "2b", "1f", "2b", "3f", "blank", "abort"},
         CPrintEngine::PrintFailedText(3, true)},
        // A failed page ends the job at once, aborted.
        {"page", 1, 0, 2, 1, 5, true, {"doc", "1f", "2f", "abort"}, CPrintEngine::PrintFailedText(2, false)},
        {"page of a range, no window", 1, 0, 2, 3, 6, false, {"doc", "3f", "4f", "abort"},
         CPrintEngine::PrintFailedText(4, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogEngine engine;
        engine.m_nAutoDuplex = c.autoDuplex;
        engine.m_nCopies = c.copies;
        CJobLog dc;
        dc.failEndPage = c.failEndPage;
        m_boxes = {};
        EXPECT_FALSE(engine.PrintRange(c.withOwner ? &owner : nullptr, "Job", &dc, c.first, c.last, true, true,
                                       nullptr));
        EXPECT_EQ(dc.log, c.log);
        // Comparing the whole list also proves that a failure is told once and not again when the
        // job is given up.
        EXPECT_EQ(m_boxes.texts, std::vector<std::string>{c.text});
        // The window that owns the job has to be usable again after a failure as well.
        EXPECT_TRUE(owner.isEnabled());
    }
}

// A document the printer or the file does not take is told too: nothing
// came out, or what came out is not whole. A manual duplex whose backs
// could not be finished asks for no fronts.
TEST_F(PrintEngine, DocumentsNotStartedOrFinishedAreTold)
{
    // A refused start leaves the log empty, with neither "end" nor "abort", since no document was
    // opened. A refused end comes after all its pages, so they are in the log although the job
    // answers false.
    struct Case {
        const char* name;
        bool toFile;
        bool failStart;
        int failEndDoc;
        bool manual;
        std::vector<std::string> log;
        std::string text;
    } cases[] = {
        {"start refused", false, true, 0, false, {}, CPrintEngine::DocFailedText(true, "")},
        {"file not written", true, true, 0, false, {}, CPrintEngine::DocFailedText(true, m_pdf)},
        {"end refused", false, false, 1, false, {"doc", "1f", "2f", "end"}, CPrintEngine::DocFailedText(false, "")},
        {"file not finished", true, false, 1, false, {"doc", "1f", "2f", "end"},
         CPrintEngine::DocFailedText(false, m_pdf)},
        {"backs not finished", false, false, 1, true, {"doc", "2b", "end"}, CPrintEngine::DocFailedText(false, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogEngine engine;
        engine.m_bPrintToFile = c.toFile;
        engine.m_bManualDuplex = c.manual;
        m_boxes = {};
        // Set for the cases without a file too: their expected text names none, which shows that
        // the path gets into the message only when printing to a file.
        m_boxes.file = m_pdf;
        CJobLog dc;
        dc.failStartDoc = c.failStart;
        dc.failEndDoc = c.failEndDoc;
        EXPECT_FALSE(engine.PrintRange(nullptr, "Job", &dc, 1, 2, true, true, nullptr));
        EXPECT_EQ(dc.log, c.log);
        EXPECT_EQ(m_boxes.texts, std::vector<std::string>{c.text}) << "no duplex prompt either";
    }
    EXPECT_EQ(CPrintEngine::DocFailedText(true, "/no/such/out.pdf"),
              std::string(kPrintJobFailedMessage) + "\r\n\r\nThe file /no/such/out.pdf could not be written.");
}

// The fixture's file answer is empty here, which rejects the dialog. Cancelling is the user's own
// choice, so the job answers false without a message and before any document starts.
TEST_F(PrintEngine, CancelInThePrintToFileDialog)
{
    CLogEngine engine;
    engine.m_bPrintToFile = true;
    CJobLog dc;
    EXPECT_FALSE(engine.PrintRange(nullptr, "Job", &dc, 1, 2, true, true, nullptr));
    EXPECT_TRUE(dc.log.empty());
    EXPECT_TRUE(m_boxes.texts.empty());
}

TEST_F(PrintEngine, CopiesLeftToTheDriverWhenItCan)
{
    CLogEngine engine;
    engine.m_nCopies = 2;
    engine.m_bCollate = 0;
    // Copier accepts up to 99 copies, so uncollated ones go to the driver. The engine's own count
    // must then drop to 1, or 2 copies asked for would come out as 4.
    ASSERT_TRUE(engine.CreatePrinterDC("Copier", SDevMode{}));
    EXPECT_EQ(m_printers->LastDevMode().copies, 2);
    EXPECT_EQ(m_printers->LastDevMode().ttOption, kDmTTBitmap);
    EXPECT_EQ(engine.m_nCopies, 1) << "the engine prints once";

    // Collated copies of a driver that cannot collate: the engine's passes.
    CLogEngine collating;
    collating.m_nCopies = 2;
    collating.m_bCollate = 1;
    // Now the engine keeps the 2 and the driver gets 1, because Copier would return the pages as
    // 1, 1, 2, 2 instead of 1, 2, 1, 2.
    ASSERT_TRUE(collating.CreatePrinterDC("Copier", SDevMode{}));
    EXPECT_EQ(m_printers->LastDevMode().copies, 1);
    EXPECT_EQ(collating.m_nCopies, 2);

    CLogEngine multi;
    multi.m_nCopies = 3;
    multi.m_bForceMultiSend = 1;
    // Duplex could make and collate 3 copies itself, so the forced multiple send is the only thing
    // that keeps them with the engine.
    ASSERT_TRUE(multi.CreatePrinterDC("Duplex", SDevMode{}));
    EXPECT_EQ(multi.m_nCopies, 3) << "never the driver's copies";
}

TEST_F(PrintEngine, DuplexChoices)
{
    // Manual duplex turned into the printer's own.
    CLogEngine engine;
    engine.m_bManualDuplex = 1;
    engine.m_bManualDuplexToRealDuplex = 1;
    // CreatePrinterDC() rewrites the engine's duplex fields to suit the printer, so it has to run
    // before PrintRange(), which reads them.
    ASSERT_TRUE(engine.CreatePrinterDC("Duplex", SDevMode{}));
    EXPECT_EQ(engine.m_nAutoDuplex, 1);
    EXPECT_EQ(engine.m_bManualDuplex, 0);
    EXPECT_EQ(m_printers->LastDevMode().duplex, kDmDupVertical);
    CJobLog dc;
    // Three pages now go out as one document with a blank last back, where manual duplex would
    // have made two documents.
    EXPECT_TRUE(engine.PrintRange(nullptr, "Job", &dc, 1, 3, true, true, nullptr));
    EXPECT_THAT(dc.log, ElementsAre("doc", "1f", "2b", "3f", "blank", "end"));
    EXPECT_TRUE(m_boxes.texts.empty()) << "no prompt";

    // Automatic duplex asked of a printer that cannot.
    CLogEngine simplex;
    simplex.m_nAutoDuplex = 1;
    EXPECT_FALSE(simplex.CreatePrinterDC("Simple", SDevMode{}));
    // The error state is shared by all engines and replaced by the next failure, as the missing
    // printer shows below, so state and text are read right after the call they belong to.
    EXPECT_EQ(CPrintEngine::GetErrorState(), PrintError::kCannotDuplex);
    std::string text;
    simplex.GetErrorText(text);
    EXPECT_EQ(text, "Printer cannot fulfill request for duplexing. Check printer settings through Control Panel: "
                    "\"Simple\"");
    EXPECT_FALSE(simplex.CreatePrinterDC("Missing", SDevMode{}));
    EXPECT_EQ(CPrintEngine::GetErrorState(), PrintError::kCannotOpen);
}

TEST_F(PrintEngine, NoPrinterInstalled)
{
    // Replaces the fixture's printers for this test; Install() still remembers the original system
    // for TearDown().
    Install({}, "");
    CLogEngine engine;
    SPrintDlg pd;
    engine.InitPrintDlg(pd);
    // Refused before the print dialog opens: one message and no dialog counted.
    EXPECT_FALSE(engine.SetupPrinter(nullptr, pd, false));
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{kNoPrinterAvailableMessage});
    EXPECT_EQ(m_boxes.printDialogs, 0);
    EXPECT_FALSE(CPrintEngine::CreateICForDefaultPrinter(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(CPrintEngine::GetErrorState(), PrintError::kNoDefaultPrinter);
}

TEST_F(PrintEngine, SettingsKeptPerPrinter)
{
    CLogEngine engine;
    engine.m_strPrinterName = "Duplex";
    // The printer's name is part of the key, so each printer has its own settings, kept apart
    // again by the kind of print in the last part.
    EXPECT_EQ(engine.GetKeyName(), "GlobalPrintSettings\\Duplex\\FullSized");
    engine.m_bManualDuplexReverse = 1;
    engine.m_nAutoDuplex = 2;
    ASSERT_TRUE(engine.Save());

    CLogEngine other;
    other.m_strPrinterName = "Duplex";
    // Differs from the stored 2 on purpose, so that the check below proves Load() replaced it.
    other.m_nAutoDuplex = 1;
    other.Load();
    EXPECT_EQ(other.m_bManualDuplexReverse, 1);
    EXPECT_EQ(other.m_nAutoDuplex, 2);
    CLogEngine fresh;
    // No test may save settings under this name, or the check for missing values would read stored
    // ones.
    fresh.m_strPrinterName = "Never Saved";
    fresh.m_nAutoDuplex = 1;
    fresh.m_bForceDuplex = 1;
    fresh.Load();
    EXPECT_EQ(fresh.m_nAutoDuplex, 0) << "a missing AutoDuplex is 0";
    EXPECT_EQ(fresh.m_bForceDuplex, 1) << "the others keep what is in memory";

    // The dialog's choice of printer loads that printer's settings.
    SPrintDlg pd;
    CLogEngine dialogEngine;
    dialogEngine.InitPrintDlg(pd);
    pd.deviceName = "Simple";
    CPrintDialog dialog(dialogEngine, pd, nullptr);
    // The dialog was built for Simple; changing the combo makes it load what the first engine
    // saved for Duplex.
    dialog.PrinterName()->setCurrentText("Duplex");
    EXPECT_FALSE(dialog.ManualDuplex()->isChecked());
    // The saved value shows although the box is disabled, so switching manual duplex off and on
    // does not lose it.
    EXPECT_TRUE(dialog.ReverseBackPages()->isChecked());
    EXPECT_FALSE(dialog.ReverseBackPages()->isEnabled()) << "until manual duplexing is ticked";
    dialog.ManualDuplex()->setChecked(true);
    EXPECT_TRUE(dialog.ReverseBackPages()->isEnabled());
    dialog.Copies()->setValue(3);
    // Until accept() the choices live in the controls; it writes them to the engine and to pd,
    // both of which the checks below read.
    dialog.accept();
    EXPECT_EQ(dialogEngine.m_bManualDuplex, 1);
    EXPECT_EQ(dialogEngine.m_nCopies, 3);
    EXPECT_EQ(pd.deviceName, std::optional<std::string>("Duplex"));
}

namespace {

// Draws "Body of page N" on each page.
class CBodyHandler : public CBasePrintHandler {
public:
    explicit CBodyHandler(CTxPS* setup) : CBasePrintHandler(0, setup) {}
    std::string GetDocumentTitle() override { return "Bodies"; }
    int GetPageCount() override { return 3; }
    bool GetPageHeaderTexts(int, std::string& header, std::string& footer) override
    {
        // Both strings are outputs and are emptied, so no header or footer text can mix with the
        // page text looked for in the PDF.
        header.clear();
        footer.clear();
        return true;
    }
    bool HasStationery() override { return false; }
    bool IsFullPageStationery() override { return false; }
    const CStationery* GetStationery() override { return nullptr; }
    bool IsDraftCopy() override { return false; }
    bool DoDrawPage(const SRect& cell, int page, const SPageStyle&) override
    {
        FontPtr attributeFont;
        FontPtr outputFont;
        // Two fonts are made for one text: one to draw with on the output DC, one to measure with
        // on the attribute DC.
        CreateMatchedFontPair(m_pOutputDC, m_pAttributeDC, 12, m_fZoom, false, kFfModern, "Courier New", attributeFont,
                              outputFont);
        m_pOutputDC->SelectFont(outputFont.get());
        m_pAttributeDC->SelectFont(attributeFont.get());
        // Widths come from the font selected at this moment, so the attribute font has to be in
        // place first. They then space the text on the output DC.
        const std::vector<int> widths = m_pAttributeDC->GetCharWidths();
        const std::string text = "Body of page " + std::to_string(page + 1);
        DrawTextSegment(m_pOutputDC, m_pAttributeDC, widths.data(), cell.left, cell.top, text,
                        static_cast<int>(text.size()), 0.0, 0);
        // The DCs were given bare pointers, and the fonts are destroyed when this method returns,
        // so both DCs have to let go of them first.
        m_pOutputDC->SelectFont(nullptr);
        m_pAttributeDC->SelectFont(nullptr);
        return true;
    }
};

// Passes the engine's page calls on to a handler. It keeps only a reference, so the handler has to
// outlive the engine.
class CHandlerEngine : public CPrintEngine {
public:
    explicit CHandlerEngine(CPreviewHandler& handler) : m_handler(handler) {}
    void PreparePage(CDC* dc, int page, void* job) override { m_handler.PreparePage(dc, page, job); }
    bool DrawPage(CDC* dc, int page, int side, void* job) override
    {
        // One DC serves for both drawing and measuring, and side 1 becomes the handler's back
        // side.
        return m_handler.DrawSheet(dc, dc, page, 2.0f, side == 1, job);
    }

private:
    CPreviewHandler& m_handler;
};

}  // namespace

TEST_F(PrintEngine, PrintToFileThroughAHandler)
{
    CTxPS setup{CHdrFtr()};
    setup.nPageNumInMargin = 1;
    CBodyHandler handler(&setup);
    CHandlerEngine engine(handler);
    SPrintDlg pd;
    engine.InitPrintDlg(pd);
    pd.minPage = 1;
    // Three pages on three sheets give a limit of 3, and SetupPrinter() turns the limits into the
    // range 1 to 3 checked below.
    pd.maxPage = handler.GetSheetCount(nullptr, nullptr);
    ASSERT_TRUE(engine.SetupPrinter(nullptr, pd, false));
    EXPECT_EQ(m_boxes.printDialogs, 1);
    ASSERT_TRUE(pd.dc);
    EXPECT_EQ(pd.fromPage, 1);
    EXPECT_EQ(pd.toPage, 3);
    // Set on the engine only after the dialog has closed. The remembered dialog flags therefore
    // stay without kPdPrintToFile, which the last check of this test relies on.
    engine.m_bPrintToFile = true;
    m_boxes.file = m_pdf;
    // pd owns the DC and PrintRange() only borrows it, so the same one serves the second job
    // below.
    ASSERT_TRUE(engine.PrintRange(nullptr, handler.GetDocumentTitle(), pd.dc.get(), pd.fromPage, pd.toPage, true,
                                  true, nullptr));
    ASSERT_TRUE(std::filesystem::exists(m_pdf));
    if (qvtest::ToolOrSkip("pdfinfo")) {
        const auto info = qvtest::RunToolText({"pdfinfo", m_pdf});
        ASSERT_TRUE(info);
        EXPECT_THAT(*info, ::testing::ContainsRegex("Pages: +3"));
    }
    if (qvtest::ToolOrSkip("pdftotext")) {
        const auto text = qvtest::RunToolText({"pdftotext", "-layout", m_pdf, "-"});
        ASSERT_TRUE(text);
        EXPECT_THAT(*text, HasSubstr("Body of page 1"));
        EXPECT_THAT(*text, HasSubstr("Body of page 3"));
        // The capital P matters: the body says "page 2", so this match has to come from the page
        // number in the margin that the setup asks for.
        EXPECT_THAT(*text, HasSubstr("Page 2"));
    }
    // A file in a folder that does not exist: said, and nothing written.
    const std::string nowhere = m_pdf + ".missing/out.pdf";
    m_boxes.file = nowhere;
    // The list is compared as a whole below, so it has to start empty.
    m_boxes.texts.clear();
    EXPECT_FALSE(engine.PrintRange(nullptr, handler.GetDocumentTitle(), pd.dc.get(), pd.fromPage, pd.toPage, true,
                                   true, nullptr));
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{CPrintEngine::DocFailedText(true, nowhere)});
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    // The next dialog starts from the printer chosen.
    SPrintDlg next;
    engine.InitPrintDlg(next);
    EXPECT_EQ(next.deviceName, std::optional<std::string>("Simple"));
    EXPECT_FALSE(next.flags & kPdPrintToFile) << "the box was not ticked";
}

// The print-to-file dialog opens where the last print to file went, in the
// next run too (read back from the registry store), with the document's
// title as the name.
TEST_F(PrintEngine, PrintToFileOpensWhereTheLastOneWentNamedAfterTheDocument)
{
    qvtest::TempDir home{"printtofile-"};
    const std::string target = home.Path() + "/Out";
    ASSERT_TRUE(std::filesystem::create_directory(target));
    // Open stores would go on using the old folder. Closing them first makes the next access open
    // the one named by the variable set below.
    platform::registry::CloseStores();
    qvtest::ScopedEnv registry{"QUOVELLA_REGISTRY_DIR", (home.Path() + "/registry").c_str()};
    CFileDialogFolders::ForgetAll();

    QString folder;
    QString name;
    std::string answer;
    // Takes over from the fixture's hook while it lives. The cast is unchecked, so nothing but the
    // file dialog may open in this test.
    CScopedModalHook files([&](QDialog& dialog) {
        auto& chooser = static_cast<QFileDialog&>(dialog);
        // Folder and name are read before selectFile(), which would overwrite both with the
        // answer.
        folder = chooser.directory().absolutePath();
        // This is the object name of the name field in Qt's own dialog. If it is not found, the
        // name stays empty and the comparison below fails.
        auto* edit = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name = edit ? edit->text() : QString();
        chooser.selectFile(QString::fromStdString(answer));
        return int(QDialog::Accepted);
    });
    CLogEngine engine;
    engine.m_bPrintToFile = true;
    CJobLog dc;
    answer = target + "/first.prn";
    ASSERT_TRUE(engine.PrintRange(nullptr, "Smith v. Jones 3/4", &dc, 1, 1, true, true, nullptr));
    // The first dialog has to open somewhere else, or finding the target folder the second time
    // would prove nothing.
    EXPECT_NE(folder.toStdString(), target);
    // A slash cannot be part of a file name, so "3/4" becomes "3_4".
    EXPECT_EQ(name.toStdString(), "Smith v. Jones 3_4.prn");

    // Drops what is remembered in memory but not what is stored, as a new run of the program would
    // find it.
    CFileDialogFolders::ForgetSession();
    answer = target + "/second.prn";
    ASSERT_TRUE(engine.PrintRange(nullptr, "Smith v. Jones 3/4", &dc, 1, 1, true, true, nullptr));
    EXPECT_EQ(folder.toStdString(), target);
    // The name follows the document's title again and not first.prn, the file chosen last; only
    // the folder is remembered.
    EXPECT_EQ(name.toStdString(), "Smith v. Jones 3_4.prn");
    EXPECT_THAT(dc.files, ElementsAre(target + "/first.prn", target + "/second.prn"));

    platform::registry::HKEY key = nullptr;
    ASSERT_EQ(platform::registry::OpenKey(platform::registry::HKEY_CURRENT_USER,
                                          std::string(kMainProgramSettingsRoot) + "\\FileDialogFolders",
                                          platform::registry::KEY_READ, &key),
              platform::registry::ERROR_SUCCESS);
    std::vector<uint8_t> stored;
    uint32_t type = 0;
    // The folder is stored under the file extension, here "prn".
    EXPECT_EQ(platform::registry::QueryValue(key, "prn", &type, &stored), platform::registry::ERROR_SUCCESS);
    platform::registry::CloseKey(key);
    // The stored bytes include the closing NUL, so the expected text needs one as well.
    EXPECT_EQ(std::string(stored.begin(), stored.end()), target + std::string(1, '\0'));
    // The target folder goes away with `home`, so it must not stay remembered. The stores are
    // closed while the variable still points there, and later tests open their own again.
    CFileDialogFolders::ForgetAll();
    platform::registry::CloseStores();
}
