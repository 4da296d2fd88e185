// The page-setup sheets: which pages each print type gets and in what
// order, the apply protocol and its events, the page memory kept below
// "Page Setup", the close and help paths.
#include "adapters/help/help.h"
#include "print/tests/pagesetup_fixture.h"
#include "shellbase/helpers.h"
#include "testsupport/tool.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QPushButton>

#include <fstream>

using ::testing::ElementsAreArray;
using ::testing::EndsWith;

namespace pagesetuptest {
namespace {

// Picks the sheet class that MakeSheet builds. The print type is a separate argument, so a row has
// to pair the two itself: the tables here use kImage with types 14 and 15, kVT with 16 and 17, and
// kTx with the rest.
enum class ESheet { kTx, kImage, kVT };

// Returns the sheet through the base class pointer, which lets one test body handle the three
// classes. The theme goes in as a raw pointer and stays with the caller, so the tests declare the
// theme before the sheet and it is destroyed after it.
std::unique_ptr<CTxPageSetupSheet> MakeSheet(ESheet kind, CThemeSD* theme, int printType, bool fromPreview = false,
                                             bool noAnnotation = false, int dataType = 1)
{
    switch (kind) {
    case ESheet::kImage:
        return std::make_unique<CImagePageSetupSheet>(nullptr, theme, printType, fromPreview, nullptr, nullptr,
                                                      noAnnotation, dataType);
    case ESheet::kVT:
        return std::make_unique<CVTPageSetupSheet>(nullptr, theme, printType, fromPreview, nullptr, nullptr,
                                                   noAnnotation, dataType);
    // Covers kTx and also gives the function a return value on the remaining path. dataType is
    // dropped here, because this constructor does not take it.
    default:
        return std::make_unique<CTxPageSetupSheet>(nullptr, theme, printType, fromPreview, nullptr, nullptr,
                                                   noAnnotation);
    }
}

// One expected sheet. alternate becomes the third argument of Show, while noAnnotation goes to the
// constructor, so the two can contradict each other, as in the row "annotations kept out".
struct SOrderRow {
    const char* name;
    ESheet kind;
    int printType;
    bool alternate;
    bool noAnnotation;
    std::vector<std::string> pages;
    const char* caption;
};

// Each print type's pages, in tab order, and the caption.
TEST_F(PageSetupTest, PagesFollowThePrintType)
{
    const std::vector<std::string> full = {"Page", "Border", "Text", "Numbering", "Advanced"};
    // Annotations appears when alternate is true and noAnnotation is false, but not for every
    // type: the word index and cover page rows set alternate and still expect no such tab. The
    // rows with an empty list expect a sheet that shows successfully with no tabs and the plain
    // "Transcript" caption.
    const SOrderRow rows[] = {
        {"transcript", ESheet::kTx, 1, false, false, full, "Page Setup - Full-sized Transcript"},
        {"transcript with annotations", ESheet::kTx, 1, true, false,
         {"Page", "Border", "Text", "Numbering", "Advanced", "Annotations"}, "Page Setup - Full-sized Transcript"},
        {"annotations kept out", ESheet::kTx, 1, true, true, full, "Page Setup - Full-sized Transcript"},
        {"condensed", ESheet::kTx, 2, false, false, {"Page", "Border", "Text", "Numbering", "Condensed", "Advanced"},
         "Page Setup - Condensed Transcript"},
        {"word index", ESheet::kTx, 3, true, false, {"Page", "Border", "Word Index", "Numbering"},
         "Page Setup - Word Index"},
        {"word index, second form", ESheet::kTx, 4, false, false, {"Page", "Border", "Word Index", "Numbering"},
         "Page Setup - Word Index"},
        {"dictionary", ESheet::kTx, 5, false, false, {"Page", "Border", "Words", "Numbering"},
         "Page Setup - Dictionary Report"},
        {"errata", ESheet::kTx, 6, false, false, {"Page", "Border"}, "Page Setup - Eratta"},
        {"cover page", ESheet::kTx, 7, true, false, {"Page", "Border"}, "Page Setup - Cover Page"},
        {"type 0", ESheet::kTx, 0, false, false, {}, "Page Setup - Transcript"},
        {"pleading", ESheet::kTx, 8, false, false, {}, "Page Setup - Transcript"},
        {"condensed research", ESheet::kTx, 13, true, false, {}, "Page Setup - Transcript"},
        {"image", ESheet::kImage, 14, false, false, {"Page", "Border", "Numbering"}, "Page Setup - Full-sized Document"},
        {"condensed image", ESheet::kImage, 15, true, false, {"Page", "Border", "Numbering", "Condensed", "Annotations"},
         "Page Setup - Condensed Document"},
        {"native document", ESheet::kVT, 16, true, false, {"Page", "Border", "Numbering", "Annotations"},
         "Page Setup - Full-sized Document"},
        {"condensed native document", ESheet::kVT, 17, false, false, {"Page", "Border", "Numbering", "Condensed"},
         "Page Setup - Condensed Document"},
    };
    auto theme = Theme("Court");
    for (const SOrderRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new sheet for each row, so that no tab or caption can be left over from the row
        // before. The theme is shared, since nothing is applied here.
        auto sheet = MakeSheet(row.kind, theme.get(), row.printType, false, row.noAnnotation);
        // A failure here ends the whole test, not just the row, because the checks below read
        // pages that exist once the sheet has been shown.
        ASSERT_TRUE(sheet->Show(nullptr, false, row.alternate));
        EXPECT_THAT(Titles(*sheet), ElementsAreArray(row.pages));
        EXPECT_EQ(sheet->windowTitle().toStdString(), row.caption);
        // The tab control and the page list are counted separately; a page added to one and not
        // the other would show up here.
        EXPECT_EQ(sheet->Tabs()->count(), static_cast<int>(row.pages.size()));
        // A page's own index must equal its position in this sheet, not a fixed number per page
        // class: Numbering is 3 in the transcript sheet but 2 in the image sheet.
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            EXPECT_EQ(sheet->GetPage(i)->GetPageIndex(), i);
    }
}

// The same page class can use a different template depending on the print type, so the template is
// checked on the built page. The second half covers the texts that depend on the sheet class and
// the data type.
TEST_F(PageSetupTest, TemplatesAndTitleWordsFollowTheSheet)
{
    auto theme = Theme("Court");
    auto errata = MakeSheet(ESheet::kTx, theme.get(), 6);
    ASSERT_TRUE(errata->Show(nullptr, false, false));
    EXPECT_EQ(errata->GetPage(0)->GetTemplateId(), 1559);
    auto cover = MakeSheet(ESheet::kTx, theme.get(), 7);
    ASSERT_TRUE(cover->Show(nullptr, false, false));
    EXPECT_EQ(cover->GetPage(0)->GetTemplateId(), 1560);
    auto dictionary = MakeSheet(ESheet::kTx, theme.get(), 5);
    ASSERT_TRUE(dictionary->Show(nullptr, false, false));
    // The tab titled "Words" for type 5 is a CWordIndexPage, the class looked up here, with a
    // template chosen for the dictionary.
    EXPECT_EQ(FindPage<CWordIndexPage>(*dictionary)->GetTemplateId(), 1557);
    // An exhibit that is not a document has no title word.
    auto exhibit = MakeSheet(ESheet::kImage, theme.get(), 14, false, false, 0);
    ASSERT_TRUE(exhibit->Show(nullptr, false, false));
    // The trailing space belongs to the expected caption: with data type 0 the word after
    // "Full-sized " is empty, whereas the default data type 1 gives "Full-sized Document".
    EXPECT_EQ(exhibit->windowTitle().toStdString(), "Page Setup - Full-sized ");
    EXPECT_EQ(exhibit->FirstPageNumberPlaceText(), "In Image");
    // This sheet is not shown. The three answers below must therefore be available right after
    // construction.
    auto native = MakeSheet(ESheet::kVT, theme.get(), 16);
    EXPECT_EQ(native->FirstPageNumberPlaceText(), "In Text");
    EXPECT_TRUE(native->IsAnnotationModeFixed());
    EXPECT_EQ(native->InternalBorderText(), "The internal border is drawn between condensed pages.");
}

// Several print types share one event type: 1, 14 and 16 all give 14100. A receiver cannot tell
// the print type from the event type alone. Types 3 and 4 have the same tabs but different events,
// 14300 and 15200.
TEST_F(PageSetupTest, EventTypeByPrintType)
{
    const std::pair<int, int32_t> rows[] = {{0, 14100},  {1, 14100},  {2, 14200},  {3, 14300},  {4, 15200},
                                            {5, 14400},  {6, 14500},  {7, 14600},  {8, 14100},  {9, 14200},
                                            {12, 14100}, {13, 14200}, {14, 14100}, {15, 14200}, {16, 14100},
                                            {17, 14200}};
    for (const auto& [type, event] : rows) {
        SCOPED_TRACE(type);
        EXPECT_EQ(PageSetupEventType(type), event);
    }
}

// One notifier for all sheets, gone with the last of them.
TEST_F(PageSetupTest, NotifierIsSharedAndCounted)
{
    auto theme = Theme("Court");
    {
        // The inner block ends both sheets' lives before the count is read again. Each sheet holds
        // the notifier from its construction, without being shown.
        auto first = MakeSheet(ESheet::kTx, theme.get(), 1);
        auto second = MakeSheet(ESheet::kTx, theme.get(), 2);
        EXPECT_EQ(CPageSetupNotifier::HolderCount(), 2);
    }
    // The count is shared by the whole process, so a sheet still alive from elsewhere would make
    // this fail.
    EXPECT_EQ(CPageSetupNotifier::HolderCount(), 0);
    // Acquiring after the count has dropped to zero must give a working notifier again, with its
    // events registered.
    CPageSetupNotifier* notifier = CPageSetupNotifier::Acquire();
    EXPECT_TRUE(notifier->IsEventRegistered(14600, 22));
    EXPECT_EQ(notifier->ProducerName(), "PageSetupNotifier");
    // Release takes the caller's pointer by reference and clears it, which the next check relies
    // on.
    CPageSetupNotifier::Release(notifier);
    EXPECT_EQ(notifier, nullptr);
}

// Two modified pages: both stored, one applied event after the second.
TEST_F(PageSetupTest, ApplyStoresEveryModifiedPageThenSendsOneEvent)
{
    auto theme = Theme("Court");
    CBasePS* setup = theme->GetPrintSetup(1);
    // The starting values are set before the sheet is shown, so that both edits below are real
    // changes: 500 becomes 1500 and the checked border becomes unchecked.
    setup->nLeftMargin = 500;
    setup->nBorderBody = 1;
    CRecorder recorder(setup);
    auto sheet = MakeSheet(ESheet::kTx, theme.get(), 1);
    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    ASSERT_EQ(sheet->GetSetup(), setup);
    auto* layout = FindPage<CPageSetupPage>(*sheet);
    auto* border = FindPage<CBorderPage>(*sheet);
    // The edit field holds inches and the setup thousandths of an inch, so "1.5" is stored as
    // 1500. QLineEdit::setText emits textChanged but not textEdited; a page that listened only to
    // the latter would miss this edit.
    layout->Control<QLineEdit>(CPageSetupPage::kIdLeft)->setText("1.5");
    border->Control<QCheckBox>(CBorderPage::kIdBody)->setChecked(false);
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    EXPECT_EQ(setup->nLeftMargin, 500) << "nothing is stored before the apply";

    // click() does nothing on a disabled button, which is why the enabled state is checked first.
    sheet->ApplyButton()->click();
    EXPECT_EQ(setup->nLeftMargin, 1500);
    EXPECT_EQ(setup->nBorderBody, 0);
    // Two modified pages still give two events in total, one notice and one applied event, rather
    // than a pair per page.
    ASSERT_EQ(recorder.seen.size(), 2u);
    // The notice comes while the setup is as it was; the applied event
    // once both pages are stored.
    EXPECT_TRUE(recorder.seen[0].imminent);
    // The recorder keeps the values as they were when the event arrived. By now the setup itself
    // already holds 1500.
    EXPECT_EQ(recorder.seen[0].leftMargin, 500);
    EXPECT_EQ(recorder.seen[1].type, 14100);
    EXPECT_EQ(recorder.seen[1].code, 13);
    EXPECT_FALSE(recorder.seen[1].imminent);
    EXPECT_EQ(recorder.seen[1].leftMargin, 1500);
    EXPECT_EQ(recorder.seen[1].borderBody, 0);
    EXPECT_EQ(recorder.seen[1].theme, theme.get()) << "the event carries the sheet's theme";
    EXPECT_FALSE(recorder.seen[1].fromPreview);
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    EXPECT_FALSE(sheet->IsDirty());
    EXPECT_TRUE(sheet->isVisible()) << "Apply keeps the sheet open";

    // Nothing changed since: no event.
    sheet->OnApplyNow();
    // With no modified page, the apply sends neither the notice nor the applied event.
    EXPECT_EQ(recorder.seen.size(), 2u);

    // A later edit is applied again, with a notice of its own.
    layout->Control<QLineEdit>(CPageSetupPage::kIdTop)->setText("1");
    sheet->OnApplyNow();
    EXPECT_EQ(setup->nTopMargin, 1000);
    // The notice and the applied event share code 13 and differ in the imminent flag, so they are
    // counted separately. After two rounds there are two of each.
    EXPECT_EQ(recorder.Count(13, false), 2);
    EXPECT_EQ(recorder.Count(13, true), 2);
}

// The notice is for the themes' own setups only.
TEST_F(PageSetupTest, NoNoticeFromPreviewOrForTheNoTheme)
{
    struct SRow {
        const char* name;
        const char* theme;
        bool fromPreview;
    };
    // The theme name is in lower case here, while NoThemeGivenTakesTheNoTheme expects "[No
    // Theme]"; the notice has to stay away for this spelling too.
    for (const SRow& row : {SRow{"no theme", "[no theme]", false}, SRow{"from preview", "Court", true}}) {
        SCOPED_TRACE(row.name);
        auto theme = Theme(row.theme);
        CRecorder recorder(theme->GetPrintSetup(2));
        auto sheet = MakeSheet(ESheet::kTx, theme.get(), 2, row.fromPreview);
        ASSERT_TRUE(sheet->Show(nullptr, false, false));
        // toggle() makes a change whatever value the setup was loaded with. A setChecked() call
        // that matched the loaded value would leave the page unmodified, and no event would
        // follow.
        FindPage<CBorderPage>(*sheet)->Control<QCheckBox>(CBorderPage::kIdCover)->toggle();
        sheet->OnApplyNow();
        // The single event is the applied one. A notice would have arrived first and made the size
        // 2.
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].type, 14200);
        EXPECT_FALSE(recorder.seen[0].imminent);
        EXPECT_EQ(recorder.seen[0].fromPreview, row.fromPreview);
    }
}

// A sheet made without a theme edits the "[No Theme]" theme's setup.
TEST_F(PageSetupTest, NoThemeGivenTakesTheNoTheme)
{
    // The theme is settled in the constructor, since the sheet is not shown before it is asked
    // for.
    auto sheet = MakeSheet(ESheet::kTx, nullptr, 3);
    ASSERT_NE(sheet->GetTheme(), nullptr);
    EXPECT_EQ(sheet->GetTheme()->GetThemeName(), "[No Theme]");
    // The pointers are compared, so the sheet must edit the theme's own setup object and not a
    // copy of it.
    EXPECT_EQ(sheet->GetSetup(), sheet->GetTheme()->GetPrintSetup(3));
}

// A receiver that throws on the notice cancels: nothing stored, the sheet
// closes.
TEST_F(PageSetupTest, RefusedNoticeCancelsTheApply)
{
    auto theme = Theme("Court");
    CBasePS* setup = theme->GetPrintSetup(1);
    setup->nLeftMargin = 500;
    CRecorder recorder(setup);
    // The recorder throws out of its event handler. Nothing in this test catches that, so
    // OnApplyNow must deal with the exception itself.
    recorder.throwOnNotice = true;
    auto sheet = MakeSheet(ESheet::kTx, theme.get(), 1);
    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    FindPage<CPageSetupPage>(*sheet)->Control<QLineEdit>(CPageSetupPage::kIdLeft)->setText("2");
    sheet->OnApplyNow();
    // The notice goes out before any page is stored, so the refusal has nothing to undo: the
    // margin is still 500, not 2000.
    EXPECT_EQ(setup->nLeftMargin, 500);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(recorder.Count(13, false), 0);
    // The refused round ends with the closed event, code 22, in place of the applied one.
    EXPECT_EQ(recorder.Count(22, false), 1);
}

// OK stores and hides; the press does not outlive its round, so a later
// Apply keeps the sheet open.
TEST_F(PageSetupTest, OkStoresAndHidesOnce)
{
    auto theme = Theme("Court");
    CBasePS* setup = theme->GetPrintSetup(1);
    CRecorder recorder(setup);
    auto sheet = MakeSheet(ESheet::kTx, theme.get(), 1);
    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    auto* layout = FindPage<CPageSetupPage>(*sheet);
    layout->Control<QLineEdit>(CPageSetupPage::kIdBottom)->setText("0.75");
    // click() does not move the keyboard focus as a mouse press would, so the focus is given to OK
    // first.
    FindChildById(sheet.get(), CTxPageSetupSheet::kIdOk)->setFocus();
    qobject_cast<QPushButton*>(FindChildById(sheet.get(), CTxPageSetupSheet::kIdOk))->click();
    EXPECT_EQ(setup->nBottomMargin, 750);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(recorder.Count(13, false), 1);

    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    // The pages survive the hide, which is what keeps the layout pointer valid for the second
    // round.
    EXPECT_EQ(layout, FindPage<CPageSetupPage>(*sheet)) << "the same window and pages come back";
    layout->Control<QLineEdit>(CPageSetupPage::kIdBottom)->setText("1");
    // If the OK press were still remembered, this apply would hide the sheet as well, and the
    // visibility check below would fail.
    sheet->OnApplyNow();
    EXPECT_EQ(setup->nBottomMargin, 1000);
    EXPECT_TRUE(sheet->isVisible());
}

// Cancel (and Escape, and the close button) sends one closed event and
// hides; the edits stay in the window, unapplied.
TEST_F(PageSetupTest, CancelClosesOnceAndKeepsTheWindow)
{
    auto theme = Theme("Court");
    CBasePS* setup = theme->GetPrintSetup(7);
    // The margin is read rather than assumed, since this test does not prepare the setup.
    const int32_t left = setup->nLeftMargin;
    CRecorder recorder(setup);
    auto sheet = MakeSheet(ESheet::kTx, theme.get(), 7);
    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    auto* layout = FindPage<CPageSetupPage>(*sheet);
    layout->Control<QLineEdit>(CPageSetupPage::kIdLeft)->setText("2");
    qobject_cast<QPushButton*>(FindChildById(sheet.get(), CTxPageSetupSheet::kIdCancel))->click();
    EXPECT_FALSE(sheet->isVisible());
    // Cancelling with an edit pending sends the closed event alone: no notice and no applied
    // event.
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].type, 14600);
    EXPECT_EQ(recorder.seen[0].code, 22);
    EXPECT_EQ(setup->nLeftMargin, left);

    // Showing the sheet again does not reload the pages from the setup: the field still reads "2"
    // although the setup kept its old margin.
    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    EXPECT_EQ(layout->Control<QLineEdit>(CPageSetupPage::kIdLeft)->text(), "2");
    // close() is the route of the window's own close button. It must send one closed event, as
    // Cancel did, making two in all.
    sheet->close();
    EXPECT_EQ(recorder.Count(22, false), 2);
}

// The page last shown is remembered per print type, and only for the type
// closed last.
TEST_F(PageSetupTest, PageMemoryFollowsLastType)
{
    auto theme = Theme("Court");
    // Opens the settings anew on each call, so it sees what a sheet has written by then. A result
    // of -1 means that nothing is stored under the name.
    auto stored = [](const char* name) {
        CWindowPositions settings(CTxPageSetupSheet::kKeyName);
        int32_t value = -1;
        settings.GetInt(name, value, -1);
        return value;
    };
    {
        // The sheet is destroyed at the end of its block, so the next one can learn the page only
        // from the stored settings.
        auto cover = MakeSheet(ESheet::kTx, theme.get(), 7);
        ASSERT_TRUE(cover->Show(nullptr, false, false));
        EXPECT_EQ(cover->GetActiveIndex(), 0);
        ASSERT_TRUE(cover->SetActivePage(1));
        // Cancel writes both the print type and the active page, which the two checks after the
        // block read back.
        cover->OnCancel();
    }
    EXPECT_EQ(stored("LastType"), 7);
    EXPECT_EQ(stored("CoverPage"), 1);
    {
        auto cover = MakeSheet(ESheet::kTx, theme.get(), 7);
        ASSERT_TRUE(cover->Show(nullptr, false, false));
        // The stored LastType is 7, the same as this sheet's type, so the stored index 1 is used.
        EXPECT_EQ(cover->GetActiveIndex(), 1);
    }
    {
        // Another type than the last starts at the first page.
        auto errata = MakeSheet(ESheet::kTx, theme.get(), 6);
        ASSERT_TRUE(errata->Show(nullptr, false, false));
        EXPECT_EQ(errata->GetActiveIndex(), 0);
        ASSERT_TRUE(errata->SetActivePage(1));
        FindPage<CBorderPage>(*errata)->Control<QCheckBox>(CBorderPage::kIdCover)->toggle();
        // This round ends with an apply instead of a cancel; the type and page must be stored by
        // the end of the block all the same.
        errata->OnApplyNow();
    }
    EXPECT_EQ(stored("LastType"), 6);
    EXPECT_EQ(stored("ErrataPage"), 1);
    // The other type's entry is left untouched, not cleared.
    EXPECT_EQ(stored("CoverPage"), 1);
    {
        auto cover = MakeSheet(ESheet::kTx, theme.get(), 7);
        ASSERT_TRUE(cover->Show(nullptr, false, false));
        // CoverPage still holds 1, but LastType is now 6, so the entry is ignored and the sheet
        // starts at 0.
        EXPECT_EQ(cover->GetActiveIndex(), 0);
    }
    {
        // A remembered index beyond the pages starts at the first.
        CWindowPositions settings(CTxPageSetupSheet::kKeyName);
        ASSERT_TRUE(settings.WriteInt("ErrataPage", 9));
        auto errata = MakeSheet(ESheet::kTx, theme.get(), 6);
        ASSERT_TRUE(errata->Show(nullptr, false, false));
        // GetStartPage reports the stored number unchecked. The errata sheet has two pages,
        // indexes 0 and 1, so 9 cannot be activated and page 0 is.
        EXPECT_EQ(errata->GetStartPage(), 9);
        EXPECT_EQ(errata->GetActiveIndex(), 0);
    }
    // The window's placement goes with them.
    EXPECT_NE(stored("NormalRight"), -1);
}

// Context help opens the active page's topic.
TEST_F(PageSetupTest, ContextHelpShowsTheActivePagesTopic)
{
    qvtest::TempDir folder("qvpshelp-");
    // One stub page for each topic of the two errata tabs. Each stream is a temporary, so its file
    // is closed and written before any help is asked for.
    for (const char* page : {"4003.html", "4004.html"})
        std::ofstream(folder.Path() + "/" + page) << "<html></html>";
    // The help path and the opener outlive the test, so both old values are kept and put back
    // below.
    const std::string oldHelp = GetHelpFilePath();
    SetHelpFilePath(folder.Path());
    std::vector<std::string> opened;
    // The replacement opener notes the page and reports success, so no real viewer starts. It
    // holds a reference to the local vector and so must be removed before the vector goes away.
    auto oldOpener = platform::help::SetOpener([&opened](const std::string& page) {
        opened.push_back(page);
        return true;
    });
    auto theme = Theme("Court");
    auto sheet = MakeSheet(ESheet::kTx, theme.get(), 6);
    ASSERT_TRUE(sheet->Show(nullptr, false, false));
    // Help is asked for in three ways: the system command on the first tab, then the Help button
    // and the title bar event on the second.
    sheet->OnSysCommand(CTxPageSetupSheet::kScContextHelp);
    ASSERT_TRUE(sheet->SetActivePage(1));
    qobject_cast<QPushButton*>(FindChildById(sheet.get(), CTxPageSetupSheet::kIdHelp))->click();
    // The title bar's help button.
    QEvent whatsThis(QEvent::EnterWhatsThisMode);
    // sendEvent delivers the event before it returns, so the page is already recorded when the
    // opener is put back.
    QApplication::sendEvent(sheet.get(), &whatsThis);
    // Restored ahead of the checks on the recorded pages, so a failing ASSERT_EQ there cannot
    // leave the replacement in place.
    platform::help::SetOpener(oldOpener);
    SetHelpFilePath(oldHelp);
    ASSERT_EQ(opened.size(), 3u);
    // The topic numbers run against the tab order: Page is 4004 and Border is 4003. Only the
    // ending is compared, because the folder is temporary.
    EXPECT_THAT(opened[0], EndsWith("4004.html"));
    EXPECT_THAT(opened[1], EndsWith("4003.html"));
    EXPECT_THAT(opened[2], EndsWith("4003.html"));
}

}  // namespace
}  // namespace pagesetuptest
