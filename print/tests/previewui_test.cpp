// The preview window and dialogs: the zoom combo's lines, paging and its
// buttons and page text, the zoom rules, the page-setup requests by print
// type, the refusals (no printer, nothing to preview), and print jobs run
// through the preview (the range the dialog gives, the appended word index
// and a job printed to PDF, read back with pdftotext).
#include "platform/print/printers.h"
#include "adapters/ui/modal.h"
#include "print/ui/previewevents.h"
#include "print/ui/previewhandler.h"
#include "print/ui/previewui.h"
#include "print/ui/printstate.h"
#include "testsupport/tool.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/themesd.h"
#include "util/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSpinBox>
#include <QCheckBox>

#include <unistd.h>

#include <filesystem>

using namespace qvprint;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Sheets that say their number; the last `appended` of them stand for an
// appended word index.
class CSheetsHandler : public CPreviewHandler {
public:
    explicit CSheetsHandler(int sheets, int appended = 0) : m_nSheets(sheets), m_nAppended(appended) {}

    int GetSheetCount(QWidget*, CDC*) override { return m_nSheets; }
    int GetSheetCount(QWidget*, CDC*, CDC*, bool) override { return m_nSheets; }
    std::string GetDocumentTitle() override { return "Sheets"; }
    bool DrawSheet(CDC* output, CDC*, int sheet, float zoom, bool backSide, void* job) override
    {
        drawn.push_back({sheet, static_cast<int>(reinterpret_cast<intptr_t>(job)), backSide});
        lastZoom = zoom;
        FontPtr font = CreatePrintFont("Arial", -std::max(8, output->GetDeviceCaps(DeviceCap::kLogPixelsY) / 6), false);
        output->SelectFont(font.get());
        output->TextOut(output->GetDeviceCaps(DeviceCap::kLogPixelsX), output->GetDeviceCaps(DeviceCap::kLogPixelsY),
                        "Sheet " + std::to_string(sheet + 1));
        output->SelectFont(nullptr);
        return true;
    }
    int GetPrintType() override { return printType; }
    CBasePS* GetPrintSetup() override { return &setup; }
    int GetPrintedPageNumber(int page) override { return page + 101; }
    int GetLastPageNumber(int count) override { return count; }
    int PageNumberToSheet(int number, uint32_t) override { return number - 1; }
    uint16_t GetAppendedIndexPageCount() override { return static_cast<uint16_t>(m_nAppended); }
    void Release() override { ++released; }
    void RefreshLayout() override { ++refreshed; }
    bool IsBestFit() override { return bestFit; }
    void ToggleBestFit() override { bestFit = !bestFit; }
    void ZoomIn() override { ++zoomedIn; }

    struct SDrawn {
        int sheet;
        int job;
        bool back;
        bool operator==(const SDrawn&) const = default;
    };
    std::vector<SDrawn> drawn;
    CTxPS setup{CHdrFtr()};
    int printType = 1;
    int released = 0;
    int refreshed = 0;
    int zoomedIn = 0;
    bool bestFit = false;
    float lastZoom = 0;

private:
    int m_nSheets;
    int m_nAppended;
};

class CPreviewTestProducer : public CEventProducer {
public:
    std::string ProducerName() const override { return "CPreviewTestProducer"; }
};

// What the bus carries of page-setup requests.
class CRequestLog : public CEventConsumer {
public:
    CRequestLog()
    {
        for (int32_t type : {14100, 14200, 14300, 14500, 14600, 15500})
            Subscribe(type, PageSetupEvent::kRequest);
    }
    std::string ConsumerName() const override { return "CRequestLog"; }
    void Consume(CDrxEvent* event) override
    {
        auto* request = dynamic_cast<CPageSetupEvent*>(event);
        seen.push_back(std::to_string(event->GetType()) + (request && request->GetHandler() ? "+handler" : ""));
    }
    std::vector<std::string> seen;
};

class PreviewUI : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPrintEngine::ResetLastDialog();
        SetSettingsRootKeyPath(std::string(kMainProgramSettingsRoot));
        m_pdf = (std::filesystem::temp_directory_path() / ("qv_preview_" + std::to_string(::getpid()) + ".pdf"))
                    .string();
        CPdfPrinters::SPrinter printer;
        printer.name = "Test Printer";
        printer.dpi = 150;
        m_before = SetPrinterSystem(
            std::make_shared<CPdfPrinters>(std::vector<CPdfPrinters::SPrinter>{printer}, "Test Printer"));
        m_hook = std::make_unique<CScopedModalHook>([this](QDialog& dialog) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return QMessageBox::Ok;
            }
            if (auto* print = dynamic_cast<CPrintDialog*>(&dialog)) {
                ++printDialogs;
                if (fromPage > 0) {
                    print->RangePages()->setChecked(true);
                    print->FromPage()->setValue(fromPage);
                    print->ToPage()->setValue(toPage);
                }
                print->PrintToFile()->setChecked(true);
                print->accept();
                return QDialog::Accepted;
            }
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(QString::fromStdString(m_pdf));
                return QDialog::Accepted;
            }
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        });
    }
    void TearDown() override
    {
        m_hook.reset();
        SetPrinterSystem(m_before);
        std::filesystem::remove(m_pdf);
        CPrintEngine::ResetLastDialog();
    }

    std::vector<std::string> boxes;
    int printDialogs = 0;
    int fromPage = 0;
    int toPage = 0;
    std::string m_pdf;

private:
    std::shared_ptr<IPrinterSystem> m_before;
    std::unique_ptr<CScopedModalHook> m_hook;
};

// A preview in a window of its own, as the dialog makes it.
struct SPreview {
    explicit SPreview(CPreviewHandler* handler, int first = 0)
    {
        owner.resize(800, 600);
        toolBar.Create(&owner);
        status.Create(&owner);
        preview.SetOwner(&owner);
        result = preview.ShowPreview(QRect(0, 30, 800, 540), handler, first);
    }
    QWidget owner;
    CPreviewToolbarSD toolBar;
    CPreviewStatusBar status;
    CNewPreviewUI preview{&toolBar, &status};
    int result = 0;
};

}  // namespace

// The combo lists the presets with the zoom put in its place; above 200 %
// it is neither listed nor selected.
TEST(PreviewToolbar, ZoomComboLines)
{
    struct Case {
        int percent;
        std::vector<int> lines;
        int selected;
    } cases[] = {
        {87, {50, 75, 87, 100, 125, 150, 200}, 2},
        {90, {50, 75, 87, 90, 100, 125, 150, 200}, 3},
        {300, {50, 75, 87, 100, 125, 150, 200}, -1},
        {25, {25, 50, 75, 87, 100, 125, 150, 200}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        int selected = -2;
        EXPECT_EQ(ZoomComboEntries(c.percent, selected), c.lines);
        EXPECT_EQ(selected, c.selected);
    }
    CPreviewToolbarSD bar;
    ASSERT_TRUE(bar.Create(nullptr));
    bar.ShowZoom(90);
    EXPECT_EQ(bar.ZoomCombo()->count(), 8);
    EXPECT_EQ(bar.ZoomCombo()->currentText().toStdString(), "90%");
    // Close shows its caption; Best Fit belongs to the image bar alone.
    EXPECT_EQ(bar.ButtonAction(PreviewCmd::kClose)->text().toStdString(), "Close");
    EXPECT_EQ(bar.ButtonAction(PreviewCmd::kBestFit), nullptr);
    CImagePreviewToolbar images;
    ASSERT_TRUE(images.Create(nullptr));
    images.SetBestFit(true);
    EXPECT_TRUE(images.IsButtonChecked(PreviewCmd::kBestFit));
    images.SetBestFit(false);
    EXPECT_FALSE(images.IsButtonChecked(PreviewCmd::kBestFit));
}

// Paging stays inside the sheets; the buttons and the page text follow.
TEST_F(PreviewUI, PagingButtonsAndPageText)
{
    CSheetsHandler handler(4);
    SPreview p(&handler);
    ASSERT_EQ(p.result, CNewPreviewUI::kShown);
    EXPECT_EQ(p.preview.GetSheetCount(), 4);
    EXPECT_FALSE(p.toolBar.IsButtonEnabled(PreviewCmd::kFirst));
    EXPECT_FALSE(p.toolBar.IsButtonEnabled(PreviewCmd::kPrevious));
    EXPECT_TRUE(p.toolBar.IsButtonEnabled(PreviewCmd::kNext));
    EXPECT_EQ(p.status.GetText(), " Page 101 (1 of 4)");

    p.preview.OnPreviewCommand(PreviewCmd::kNext);
    EXPECT_EQ(p.preview.GetCurrentSheet(), 1);
    p.preview.OnPreviewCommand(PreviewCmd::kLast);
    p.preview.OnPreviewCommand(PreviewCmd::kNext);
    EXPECT_EQ(p.preview.GetCurrentSheet(), 3);
    EXPECT_FALSE(p.toolBar.IsButtonEnabled(PreviewCmd::kNext));
    EXPECT_FALSE(p.toolBar.IsButtonEnabled(PreviewCmd::kLast));
    EXPECT_TRUE(p.toolBar.IsButtonEnabled(PreviewCmd::kFirst));
    EXPECT_EQ(p.status.GetText(), " Page 104 (4 of 4)");
    p.preview.GoToSheet(-5, false);
    EXPECT_EQ(p.preview.GetCurrentSheet(), 0);

    // The canvas draws the current sheet at the zoom.
    p.preview.GoToSheet(2, false);
    handler.drawn.clear();
    p.owner.show();
    p.preview.GetCanvas()->grab();
    ASSERT_FALSE(handler.drawn.empty());
    EXPECT_EQ(handler.drawn.back().sheet, 2);
    EXPECT_FLOAT_EQ(handler.lastZoom, p.preview.GetZoom());
    EXPECT_TRUE(boxes.empty());

    // A duplex job shows odd sheets as back sides.
    p.preview.m_nAutoDuplex = 1;
    p.preview.GoToSheet(1, false);
    p.preview.GetCanvas()->grab();
    EXPECT_TRUE(handler.drawn.back().back);
    p.preview.GoToSheet(2, false);
    p.preview.GetCanvas()->grab();
    EXPECT_FALSE(handler.drawn.back().back);
    p.preview.m_nAutoDuplex = 0;

    p.preview.OnPreviewCommand(PreviewCmd::kClose);
    EXPECT_EQ(p.preview.GetHandler(), nullptr);
    EXPECT_EQ(handler.released, 1);
}

// The wheel scrolls two lines of 16 pixels a notch; the sheet moves with
// the scroll bar.
TEST_F(PreviewUI, WheelScrollsTwoLinesANotch)
{
    CSheetsHandler handler(1);
    handler.setup.nZoomPercent = 200;
    SPreview p(&handler);
    ASSERT_EQ(p.result, CNewPreviewUI::kShown);
    QScrollBar* bar = p.preview.GetWindow()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 64);
    const int top = p.preview.GetCanvas()->y();
    QWheelEvent notch(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p.preview.GetWindow()->viewport(), &notch);
    EXPECT_EQ(bar->value(), 2 * CNewPreviewUI::kLineY);
    EXPECT_EQ(p.preview.GetCanvas()->y(), top - 2 * CNewPreviewUI::kLineY);
}

// The setup's zoom: 0 shows 75 %, 10 shows 25 %; a line of the combo zooms
// and is kept in the setup; the paper grows with it.
TEST_F(PreviewUI, ZoomRules)
{
    for (auto [stored, shown] : {std::pair{0, 75}, std::pair{10, 25}, std::pair{150, 150}}) {
        SCOPED_TRACE(stored);
        CSheetsHandler handler(1);
        handler.setup.nZoomPercent = stored;
        SPreview p(&handler);
        ASSERT_EQ(p.result, CNewPreviewUI::kShown);
        EXPECT_EQ(p.preview.GetZoomPercent(), shown);
        EXPECT_EQ(handler.setup.nZoomPercent, shown);
        EXPECT_EQ(p.toolBar.ZoomCombo()->currentData().toInt(), shown);
    }
    CSheetsHandler handler(1);
    handler.setup.nZoomPercent = 50;
    SPreview p(&handler);
    const int narrow = p.preview.GetPaperRect().width();
    QComboBox* combo = p.toolBar.ZoomCombo();
    combo->setCurrentIndex(combo->findData(100));
    p.preview.OnPreviewCommand(PreviewCmd::kZoom);
    EXPECT_EQ(p.preview.GetZoomPercent(), 100);
    EXPECT_EQ(handler.setup.nZoomPercent, 100);
    EXPECT_NEAR(p.preview.GetPaperRect().width(), 2 * narrow, 2);
}

// Nothing to show and no printer are told, and nothing is shown.
TEST_F(PreviewUI, RefusesEmptyHandlersAndMissingPrinters)
{
    CSheetsHandler empty(0);
    SPreview nothing(&empty);
    EXPECT_EQ(nothing.result, CNewPreviewUI::kNothingToPreview);
    EXPECT_THAT(boxes, ElementsAre("Nothing to preview."));
    EXPECT_EQ(nothing.preview.GetHandler(), nullptr);

    boxes.clear();
    auto none = SetPrinterSystem(std::make_shared<CPdfPrinters>(std::vector<CPdfPrinters::SPrinter>{}, ""));
    CSheetsHandler handler(2);
    SPreview noPrinter(&handler);
    EXPECT_EQ(noPrinter.result, CNewPreviewUI::kNoPrinter);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0], HasSubstr("There is no default printer"));
    SetPrinterSystem(none);
}

// A print of nothing is refused as the preview refuses it, before the
// print dialog: no job, no file asked for or written.
TEST_F(PreviewUI, PrintOfNoSheetsStartsNoJob)
{
    CSheetsHandler empty(0);
    CNewPreviewUI bare(nullptr, nullptr);
    EXPECT_FALSE(bare.Print(&empty, CNewPreviewUI::kDialogRange, CNewPreviewUI::kDialogRange, true, false, nullptr));
    EXPECT_THAT(boxes, ElementsAre("Nothing to preview."));
    EXPECT_EQ(printDialogs, 0);
    EXPECT_TRUE(empty.drawn.empty());
    EXPECT_FALSE(std::filesystem::exists(m_pdf));
}

// The page-setup button asks by the handler's print type; a type the
// preview does not know sends nothing.
TEST_F(PreviewUI, PageSetupRequestsByPrintType)
{
    struct Case {
        int type;
        std::vector<std::string> seen;
    } cases[] = {
        {1, {"14100"}},          {2, {"14200"}},          {3, {"14300"}},          {6, {"14500+handler"}},
        {7, {"14600+handler"}},  {14, {"14100+handler"}}, {16, {"14100+handler"}}, {15, {"14200+handler"}},
        {17, {"14200+handler"}}, {24, {"15500+handler"}}, {5, {}},
    };
    CSheetsHandler handler(2);
    SPreview p(&handler);
    ASSERT_EQ(p.result, CNewPreviewUI::kShown);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CRequestLog log;
        handler.printType = c.type;
        p.preview.OnPreviewCommand(PreviewCmd::kPageSetup);
        EXPECT_EQ(log.seen, c.seen);
    }
}

// Pages 3 to 5 of a setup that appends the word index: those sheets, then
// every word-index sheet numbered on from 6, in one document; the PDF holds
// them in that order.
TEST_F(PreviewUI, PrintsTheChosenRangeThenTheAppendedIndex)
{
    CBasePS* defaults = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
    ASSERT_NE(defaults, nullptr);
    auto& full = static_cast<CTxPS&>(*defaults);
    const int32_t kept = full.nAppendWordIndex;
    full.nAppendWordIndex = 1;
    CSheetsHandler handler(10, 2);
    CNewPreviewUI bare(nullptr, nullptr);
    fromPage = 3;
    toPage = 5;
    EXPECT_TRUE(bare.Print(&handler, CNewPreviewUI::kDialogRange, CNewPreviewUI::kDialogRange, true, false, nullptr));
    full.nAppendWordIndex = kept;
    EXPECT_EQ(printDialogs, 1);
    EXPECT_THAT(handler.drawn, ElementsAre(CSheetsHandler::SDrawn{2, 1, false}, CSheetsHandler::SDrawn{3, 1, false},
                                           CSheetsHandler::SDrawn{4, 1, false}, CSheetsHandler::SDrawn{8, 6, false},
                                           CSheetsHandler::SDrawn{9, 6, false}));
    if (!qvtest::ToolOrSkip("pdfinfo") || !qvtest::ToolOrSkip("pdftotext"))
        return;
    EXPECT_THAT(qvtest::RunToolText({"pdfinfo", m_pdf}).value_or(""), HasSubstr("Pages:           5"));
    const std::string text = qvtest::RunToolText({"pdftotext", "-layout", m_pdf, "-"}).value_or("");
    const size_t three = text.find("Sheet 3");
    const size_t nine = text.find("Sheet 9");
    EXPECT_NE(three, std::string::npos) << text;
    EXPECT_NE(nine, std::string::npos) << text;
    EXPECT_LT(three, nine);
    EXPECT_EQ(text.find("Sheet 6"), std::string::npos);
}

// A range that reaches into the appended word index prints its sheets once.
TEST_F(PreviewUI, ARangeIntoTheIndexPrintsItOnce)
{
    CBasePS* defaults = printstate::GetThemeSetup(ThemePrintType::kFullSizeTranscript);
    ASSERT_NE(defaults, nullptr);
    auto& full = static_cast<CTxPS&>(*defaults);
    const int32_t kept = full.nAppendWordIndex;
    full.nAppendWordIndex = 1;
    CSheetsHandler handler(10, 2);
    CNewPreviewUI bare(nullptr, nullptr);
    fromPage = 8;
    toPage = 10;
    EXPECT_TRUE(bare.Print(&handler, CNewPreviewUI::kDialogRange, CNewPreviewUI::kDialogRange, true, false, nullptr));
    full.nAppendWordIndex = kept;
    EXPECT_THAT(handler.drawn, ElementsAre(CSheetsHandler::SDrawn{7, 1, false}, CSheetsHandler::SDrawn{8, 1, false},
                                           CSheetsHandler::SDrawn{9, 1, false}));
}

// A preview prints the handler it shows and refuses another one while it
// holds it; afterwards it still shows its own.
TEST_F(PreviewUI, PrintFromThePreviewKeepsItsHandler)
{
    CSheetsHandler handler(3);
    SPreview p(&handler);
    ASSERT_EQ(p.result, CNewPreviewUI::kShown);
    CSheetsHandler other(1);
    EXPECT_FALSE(p.preview.Print(&other, 65535, 65535, true, false, nullptr));
    EXPECT_EQ(printDialogs, 0);
    handler.drawn.clear();
    p.preview.OnPreviewCommand(PreviewCmd::kPrint);
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(handler.drawn.size(), 3u);
    EXPECT_EQ(p.preview.GetHandler(), &handler);
    EXPECT_TRUE(std::filesystem::exists(m_pdf));
}

// The dialog frames the preview with its bars, routes the bar's commands
// and lays the preview out again when a page setup is applied.
TEST_F(PreviewUI, DialogRoutesCommandsAndRefreshesOnAppliedSetup)
{
    CSheetsHandler handler(3);
    CQvImagePreviewUI dialog(&handler, QIcon(), nullptr);
    int ran = 0;
    CScopedModalHook run([&](QDialog& shown) {
        ++ran;
        EXPECT_EQ(&shown, &dialog);
        EXPECT_NE(dialog.GetPreviewWindow(), nullptr);
        EXPECT_NE(dialog.GetToolBar()->ButtonAction(PreviewCmd::kBestFit), nullptr);
        dialog.OnCommand(PreviewCmd::kNext);
        EXPECT_EQ(dialog.GetPreview()->GetCurrentSheet(), 1);
        EXPECT_EQ(dialog.GetStatusBar()->GetText(), " Page 102 (2 of 3)");
        CPreviewTestProducer sheet;
        sheet.FireSimple(DrxEventType::kPageSetupCondensed, PageSetupEvent::kApplied);
        EXPECT_EQ(handler.refreshed, 1);
        EXPECT_EQ(dialog.GetPreview()->GetCurrentSheet(), 1);
        // The image bar's zoom and best fit reach the handler.
        dialog.OnCommand(PreviewCmd::kZoomIn);
        EXPECT_EQ(handler.zoomedIn, 1);
        dialog.OnCommand(PreviewCmd::kBestFit);
        EXPECT_TRUE(dialog.GetToolBar()->IsButtonChecked(PreviewCmd::kBestFit));
        dialog.OnCommand(PreviewCmd::kClose);
        return dialog.result();
    });
    EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(dialog.GetPreview()->GetHandler(), nullptr);
}
