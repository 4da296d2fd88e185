// The page-setup pages: each page loads its part of a print setup into its
// controls, takes edits and stores them back only when the sheet applies;
// the margin texts, presets, lists and their stored numbers; the enabling
// rules that decide what a setup can hold; refused values.
#include "print/tests/pagesetup_fixture.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QPushButton>

using ::testing::ElementsAre;

namespace pagesetuptest {
namespace {

// Drives the page-setup controls as a user would and compares the stored setup afterwards. The
// first tests need no sheet: they check how margin texts and the shared lists turn into numbers.
// The sheet tests put values into one of the theme's setups, open a sheet on it, find a page by
// its type and a control by its id, edit it, and call OnApplyNow, which writes the pages back into
// that same setup. Setup values therefore have to be in place before the sheet opens. Refusals and
// warnings arrive as message boxes, which the base fixture answers with OK and collects in boxes.
// The scaling test works on a page of its own and makes the load, check and store calls itself.
TEST(MarginText, FormatAndParse)
{
    // Margins are held in thousandths. 5 needs its leading zeros and becomes "0.005", 1250 loses
    // its trailing zero, and 1000 loses the point as well.
    const std::pair<int32_t, const char*> shown[] = {
        {1250, "1.25"}, {500, "0.5"}, {1000, "1"}, {0, "0"}, {3000, "3"}, {5, "0.005"}, {12345, "1.2345"}};
    for (const auto& [value, text] : shown) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FormatMargin(value), text);
    }
    // Further decimals are cut, not rounded: "2.9999" gives 2999. The result is capped at 3000, so
    // "12" and the long run of nines both end there instead of overflowing. Text without digits
    // gives 0, a unit after the number is ignored, and a second point is skipped, so "1..5" reads
    // as 1.5.
    const std::pair<const char*, int32_t> read[] = {
        {"1.2345", 1234},    {"12", 3000},   {"abc", 0},  {"", 0},     {".5", 500},
        {"0.75in", 750},     {"1..5", 1500}, {"2.9999", 2999}, {"99999999999999999999999", 3000},
        // Only the first 19 characters count.
        {"0000000000000000001", 1000},       {"00000000000000000001", 0},
    };
    for (const auto& [text, value] : read) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseMargin(text), value);
    }
}

TEST(SharedControls, ListsAndTheirNumbers)
{
    // The constructor's flag decides whether pitch 0 has an entry of its own, shown as "Auto".
    CPitchCombo withAuto(true);
    withAuto.SetPitch(0);
    EXPECT_EQ(withAuto.currentText(), "Auto");
    EXPECT_EQ(withAuto.Pitch(), 0);
    withAuto.SetPitch(14);
    EXPECT_EQ(withAuto.Pitch(), 14);
    // Without the Auto entry a pitch of 0 falls back to 10, while 9, which is simply not in the
    // list, leaves nothing selected.
    CPitchCombo plain(false);
    plain.SetPitch(0);
    EXPECT_EQ(plain.currentText(), "10");
    plain.SetPitch(9);
    EXPECT_EQ(plain.currentIndex(), -1);
    CWiPitchCombo wi;
    wi.SetPitch(6);
    EXPECT_EQ(wi.currentText(), "6");
    EXPECT_EQ(wi.count(), 7);

    CStdAlignCombo align;
    // Starts at a number that differs from the expected one, so the -1 read back must have been
    // written by ReadPosition.
    int32_t position = 99;
    align.SetPosition(-1);
    align.ReadPosition(position);
    EXPECT_EQ(position, -1);
    align.SetPosition(5);
    EXPECT_EQ(align.currentText(), "Bottom Right");
    align.SetPosition(7);  // no entry: the stored position stays
    // With nothing selected ReadPosition leaves its argument as it was, so a caller passes in the
    // stored position: 7 goes in and 7 comes out, and an unlisted value is not lost.
    position = 7;
    align.ReadPosition(position);
    EXPECT_EQ(position, 7);

    // Typing keeps only the edit's characters.
    CFloatEdit edit;
    edit.show();
    for (const char* key : {"1", "x", ".", "5", "-"}) {
        // The key code is 0, so the event's text is what tells the edit which character was typed.
        // sendEvent delivers at once, so the text can be checked straight after the loop: "x" and
        // "-" are dropped and 1, point, 5 remain.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), "1.5");
}

class PageSetupPages : public PageSetupTest {
protected:
    // The flags go straight to Show. Tests that look for the annotation page pass alternate as
    // true; isSigned says whether the transcript carries a signature. The caller owns the sheet,
    // which works on the fixture's theme and not on a copy made here.
    std::unique_ptr<CTxPageSetupSheet> Open(int printType, bool isSigned = false, bool alternate = false)
    {
        auto sheet = std::make_unique<CTxPageSetupSheet>(nullptr, m_theme.get(), printType, false, nullptr, nullptr,
                                                         false);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return void and cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(sheet->Show(nullptr, isSigned, alternate));
        return sheet;
    }
    // The print type must name a setup that is a CTxPS, as 1 and 2 do; the tests of types 3 and 5
    // cast to CWordIndexPS instead. The reference is to the theme's own setup, so a value set
    // through it before Open reaches the sheet, and an applied value can be read through it.
    CTxPS& Tx(int printType) { return *dynamic_cast<CTxPS*>(m_theme->GetPrintSetup(printType)); }

    // The sheets receive this as a raw pointer. As a fixture member it is new for each test and
    // outlives the sheets that are local to a test body.
    std::unique_ptr<CThemeSD> m_theme = Theme("Court");
};

// No label of any sheet shows its mnemonic's '&': each marked label has the
// control beside it as its buddy (Qt then underlines the letter), and the
// key moves to that control.
TEST_F(PageSetupPages, LabelsShowMnemonicsNotAmpersands)
{
    struct Row {
        const char* name;
        int printType;
        int kind;  // 0 transcript, 1 image, 2 native document
    } rows[] = {{"full", 1, 0},  {"condensed", 2, 0}, {"word index", 3, 0}, {"dictionary", 5, 0},
                {"errata", 6, 0}, {"cover", 7, 0},    {"image", 15, 1},     {"native", 17, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<CTxPageSetupSheet> sheet;
        if (row.kind == 1)
            sheet = std::make_unique<CImagePageSetupSheet>(nullptr, m_theme.get(), row.printType, false, nullptr,
                                                           nullptr, false, 1);
        else if (row.kind == 2)
            sheet = std::make_unique<CVTPageSetupSheet>(nullptr, m_theme.get(), row.printType, false, nullptr,
                                                        nullptr, false, 1);
        else
            sheet = std::make_unique<CTxPageSetupSheet>(nullptr, m_theme.get(), row.printType, false, nullptr,
                                                        nullptr, false);
        ASSERT_TRUE(sheet->Show(nullptr, false, true));
        // Initialises every page first, so the search below does not depend on which pages the
        // sheet has already set up.
        for (int i = 0; i < sheet->GetPageCount(); ++i)
            sheet->GetPage(i)->EnsureInitialised();
        int marked = 0;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            const QString text = label->text();
            if (!text.contains(u'&'))
                continue;
            ++marked;
            EXPECT_NE(label->buddy(), nullptr) << text.toStdString() << " is shown with its ampersand";
        }
        // Guards against an empty pass: if no label carried a mark, the loop above would have
        // checked nothing.
        EXPECT_GT(marked, 0);
    }
    // The margins' labels name their own edits.
    auto sheet = Open(1);
    auto* page = FindPage<CPageSetupPage>(*sheet);
    const std::pair<const char*, int> margins[] = {{"&Left:", CPageSetupPage::kIdLeft},
                                                   {"&Right:", CPageSetupPage::kIdRight},
                                                   {"&Top:", CPageSetupPage::kIdTop},
                                                   {"&Bottom:", CPageSetupPage::kIdBottom}};
    // The loop over the sheets accepts any buddy. Here the label is found by its exact text,
    // ampersand included, and its buddy must be the edit of the same side, so that Alt+L does not
    // land in, say, the right margin.
    for (const auto& [text, id] : margins) {
        QLabel* label = nullptr;
        for (QLabel* each : page->findChildren<QLabel*>())
            if (each->text() == QString::fromUtf8(text))
                label = each;
        ASSERT_NE(label, nullptr) << text;
        EXPECT_EQ(label->buddy(), page->Control<QLineEdit>(id)) << text;
    }
}

TEST(MnemonicLabels, ALabelWithNoControlBesideItLosesTheMark)
{
    QWidget page;
    auto* grid = new QGridLayout(&page);
    auto* alone = new QLabel(QStringLiteral("&Style && size:"), &page);
    auto* plain = new QLabel(QStringLiteral("Fish && chips"), &page);
    grid->addWidget(alone, 0, 0);
    grid->addWidget(plain, 1, 0);
    // The neighbouring cell is filled, but with another label. A label cannot take the focus for a
    // mnemonic, so it must not be chosen as the buddy.
    grid->addWidget(new QLabel(QStringLiteral("beside"), &page), 0, 1);
    BuddyMnemonicLabels(page);
    // A QLabel without a buddy draws its text as it stands. The mark is therefore taken out and
    // the doubled ampersand becomes a single one.
    EXPECT_EQ(alone->text(), "Style & size:");
    EXPECT_EQ(alone->buddy(), nullptr);
    EXPECT_EQ(plain->text(), "Fish && chips") << "no mnemonic, nothing to do";
}

// Margins, presets and the cover-page group of the page-layout page.
TEST_F(PageSetupPages, LayoutPagePresetsAndCover)
{
    CBasePS* setup = m_theme->GetPrintSetup(1);
    // These four margins together make up the preset "Bound on left edge", which the list has to
    // recognise when the page loads. Changing a single margin, as the 0.8 below does, is enough to
    // turn the choice into "Custom".
    setup->nLeftMargin = 1250;
    setup->nTopMargin = 500;
    setup->nRightMargin = 750;
    setup->nBottomMargin = 500;
    // The stored flag is the reverse of the check box: 0 means the cover page is printed and the
    // box is ticked, and clearing the box stores 1.
    setup->nNoCoverPagePrint = 0;
    auto sheet = Open(1);
    auto* page = FindPage<CPageSetupPage>(*sheet);
    auto* settings = page->Control<QComboBox>(CPageSetupPage::kIdSettings);
    EXPECT_EQ(settings->currentText(), "Bound on left edge");
    EXPECT_EQ(page->Control<QLineEdit>(CPageSetupPage::kIdLeft)->text(), "1.25");
    page->Control<QLineEdit>(CPageSetupPage::kIdRight)->setText("0.8");
    EXPECT_EQ(settings->currentText(), "Custom");
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the test emits
    // it. The signal alone does not move the list, so "FAX" appearing as the current text shows
    // that the page selected it after filling in the margins.
    emit settings->activated(3);  // "FAX"
    EXPECT_EQ(page->Control<QLineEdit>(CPageSetupPage::kIdLeft)->text(), "0.5");
    EXPECT_EQ(settings->currentText(), "FAX");

    auto* print = page->Control<QCheckBox>(CPageSetupPage::kIdCoverPrint);
    auto* blank = page->Control<QCheckBox>(CPageSetupPage::kIdBlankAfterCover);
    EXPECT_TRUE(blank->isEnabled());
    print->setChecked(false);
    EXPECT_FALSE(blank->isEnabled());
    EXPECT_FALSE(page->Control<QCheckBox>(CPageSetupPage::kIdHdrOnCondensed)->isEnabled())
        << "a full-size setup has no condensed pages";
    sheet->OnApplyNow();
    EXPECT_EQ(setup->nLeftMargin, 500);
    // 500 and not 800: the preset replaced the 0.8 typed before it.
    EXPECT_EQ(setup->nRightMargin, 500);
    EXPECT_EQ(setup->nNoCoverPagePrint, 1);
}

// Which groups of the page-layout page each sheet shows.
TEST_F(PageSetupPages, LayoutGroupsHiddenWhereTheyDoNotApply)
{
    // Gives whether the header and footer group and the cover group are shown, in that order.
    // isHidden reports a control's own state; isVisible would also be false for a control whose
    // page is not the current tab.
    auto groups = [](const CTxPageSetupSheet& sheet) {
        auto* page = FindPage<CPageSetupPage>(sheet);
        return std::make_pair(!page->Control<QGroupBox>(CPageSetupPage::kIdHdrFtrGroup)->isHidden(),
                              !page->Control<QGroupBox>(CPageSetupPage::kIdCoverGroup)->isHidden());
    };
    auto transcript = Open(1);
    EXPECT_EQ(groups(*transcript), std::make_pair(true, true));
    auto wordIndex = Open(3, false, true);
    EXPECT_EQ(groups(*wordIndex), std::make_pair(false, false));
    CImagePageSetupSheet image(nullptr, m_theme.get(), 14, false, nullptr, nullptr, false, 1);
    ASSERT_TRUE(image.Show(nullptr, false, false));
    EXPECT_EQ(groups(image), std::make_pair(false, false));
}

TEST_F(PageSetupPages, BorderSidesFollowTheStyle)
{
    CBasePS* setup = m_theme->GetPrintSetup(1);
    setup->nExternalBorder = 0;
    auto sheet = Open(1);
    auto* page = FindPage<CBorderPage>(*sheet);
    EXPECT_FALSE(page->Control<QCheckBox>(CBorderPage::kIdShadow)->isEnabled());
    // This setup's pages have no columns to draw borders between, unlike the word index opened at
    // the end.
    EXPECT_FALSE(page->Control<QGroupBox>(CBorderPage::kIdInternalGroup)->isEnabled());
    // The list index is the stored style without an offset. Entry 4 is stored as 4, and leaving
    // entry 0 enables the shadow box.
    page->Control<QComboBox>(CBorderPage::kIdExternal)->setCurrentIndex(4);
    EXPECT_TRUE(page->Control<QCheckBox>(CBorderPage::kIdShadow)->isEnabled());
    page->Control<QCheckBox>(CBorderPage::kIdTop)->setChecked(false);
    sheet->OnApplyNow();
    EXPECT_EQ(setup->nExternalBorder, 4);
    EXPECT_EQ(setup->nBorderTop, 0);
    // The word index has internal borders between its columns.
    auto wordIndex = Open(3);
    EXPECT_TRUE(FindPage<CBorderPage>(*wordIndex)->Control<QGroupBox>(CBorderPage::kIdInternalGroup)->isEnabled());
}

// Q/A bolding and the expansion list of the text page.
TEST_F(PageSetupPages, TextPageBoldingAndExpansion)
{
    CTxPS& setup = Tx(1);
    setup.nTextBold = 2;  // all lines bold: no entry
    setup.nExpandBy = -3;
    auto sheet = Open(1);
    auto* page = FindPage<CFontPage>(*sheet);
    auto* qa = page->Control<QComboBox>(CFontPage::kIdQaBolding);
    EXPECT_EQ(qa->currentIndex(), -1);
    auto* expand = page->Control<QComboBox>(CFontPage::kIdExpandList);
    // Entry n stands for n quarter points, so sixteen entries run from 0 to 3.75. The index is
    // also the stored number: entry 6, chosen further down, is 1.50 points and is stored as 6.
    ASSERT_EQ(expand->count(), 16);
    EXPECT_EQ(expand->itemText(0), "0 pts");
    EXPECT_EQ(expand->itemText(1), "0.25 pts");
    EXPECT_EQ(expand->itemText(4), "1.00 pt");
    EXPECT_EQ(expand->itemText(15), "3.75 pts");
    EXPECT_EQ(expand->currentIndex(), 0) << "a negative expansion shows as 0";
    EXPECT_FALSE(expand->isEnabled());

    // An edit elsewhere keeps the stored mode that has no entry.
    page->Control<QCheckBox>(CFontPage::kIdSpeakerBolding)->toggle();
    sheet->OnApplyNow();
    // An empty selection must not be stored as a choice. The list is at -1 while the page stores
    // another edit, and the mode stays 2.
    EXPECT_EQ(setup.nTextBold, 2);

    qa->setCurrentIndex(qa->findText("Questions Only"));
    page->Control<QCheckBox>(CFontPage::kIdExpand)->setChecked(true);
    expand->setCurrentIndex(6);
    page->Control<QCheckBox>(CFontPage::kIdSpacing)->setChecked(false);
    EXPECT_FALSE(page->Control<QRadioButton>(CFontPage::kIdDouble)->isEnabled());
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nTextBold, 0);
    EXPECT_EQ(setup.nExpandBy, 6);
    EXPECT_FALSE(setup.bUseSpacing);
    EXPECT_EQ(setup.nDoubleSpacing, 0);
    EXPECT_EQ(setup.nFullPageHeight, 0);
    // Clearing the box also moves the list back to entry 0, so the next apply replaces the stored
    // 6 with 0.
    page->Control<QCheckBox>(CFontPage::kIdExpand)->setChecked(false);
    EXPECT_EQ(expand->currentIndex(), 0);
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nExpandBy, 0);
}

// Positions, places and the timestamp side of the numbering page.
TEST_F(PageSetupPages, NumberingPositionsAndTimestamps)
{
    CTxPS& setup = Tx(1);
    // -1 means no page number, so there is nothing to place and the place list starts out
    // disabled.
    setup.nPageNumPos = -1;
    setup.nTimeStampMode = -1;
    auto sheet = Open(1);
    auto* page = FindPage<CNumberingPage>(*sheet);
    auto* place = page->Control<QComboBox>(CNumberingPage::kIdPlace);
    EXPECT_FALSE(place->isEnabled());
    EXPECT_EQ(place->itemText(0), "In Text");
    // Entry 0 of an alignment list is position -1, so an index is one more than the position it
    // stores: entry 6 is stored as 5.
    page->Control<QComboBox>(CNumberingPage::kIdAlign)->setCurrentIndex(6);
    EXPECT_TRUE(place->isEnabled());
    place->setCurrentIndex(1);
    EXPECT_TRUE(page->Control<QCheckBox>(CNumberingPage::kIdInsideHdrFtr)->isEnabled());
    // The two halves of the page are enabled separately. The page number now has a position, but
    // the timestamp is still at -1.
    EXPECT_FALSE(page->Control<QComboBox>(CNumberingPage::kIdStampPlace)->isEnabled());
    // The same offset applies to timestamps: entry 2 is stored as mode 1. Having a position also
    // comes out as nHasTimeStamps being 1.
    page->Control<QComboBox>(CNumberingPage::kIdStampAlign)->setCurrentIndex(2);
    page->Control<QLineEdit>(CNumberingPage::kIdSkipFirst)->setText("3");
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nPageNumPos, 5);
    EXPECT_EQ(setup.nPageNumInMargin, 1);
    EXPECT_EQ(setup.nTimeStampMode, 1);
    EXPECT_EQ(setup.nHasTimeStamps, 1);
    EXPECT_EQ(setup.nFirstPageLineNumber, 3);

    // Exhibits have neither line numbers nor timestamps.
    CImagePageSetupSheet image(nullptr, m_theme.get(), 15, false, nullptr, nullptr, false, 1);
    ASSERT_TRUE(image.Show(nullptr, false, false));
    auto* imagePage = FindPage<CNumberingPage>(image);
    EXPECT_TRUE(imagePage->Control<QGroupBox>(CNumberingPage::kIdLineGroup)->isHidden());
    EXPECT_TRUE(imagePage->Control<QGroupBox>(CNumberingPage::kIdStampGroup)->isHidden());
    EXPECT_TRUE(imagePage->Control<QComboBox>(CNumberingPage::kIdPlace)->isHidden());
}

// The condensed layout list and the full-sized pages.
TEST_F(PageSetupPages, CondensedLayoutsAndFullSizedPages)
{
    // Pairs of columns and rows with the layout number they belong to. A grid without a number of
    // its own, such as 2x5 or 1x1, gets 0.
    const std::pair<std::pair<int, int>, int> choices[] = {
        {{2, 2}, 1}, {{2, 4}, 3}, {{3, 4}, 5}, {{3, 1}, 4}, {{4, 4}, 7}, {{4, 2}, 6}, {{2, 5}, 0}, {{1, 1}, 0}};
    for (const auto& [grid, entry] : choices) {
        SCOPED_TRACE(std::to_string(grid.first) + "x" + std::to_string(grid.second));
        EXPECT_EQ(CCondensedPage::LayoutIndexFor(grid.first, grid.second), entry);
    }
    CTxPS& setup = Tx(2);
    setup.nTranscriptColumns = 2;
    setup.nTranscriptRows = 5;
    setup.nStartFullSized = -1;
    setup.nWhichCondensed = 1;
    setup.nDisplayAnnotationsInFooter = 1;
    auto sheet = Open(2);
    auto* page = FindPage<CCondensedPage>(*sheet);
    EXPECT_EQ(page->Control<QComboBox>(CCondensedPage::kIdLayout)->currentIndex(), 0);
    // The start of -1 belongs to the choice of unnumbered pages. The edit shows 0 and is disabled,
    // and after the apply below the setup still holds -1, not the 0 on display.
    EXPECT_EQ(page->Control<QLineEdit>(CCondensedPage::kIdFirstEdit)->text(), "0");
    EXPECT_FALSE(page->Control<QLineEdit>(CCondensedPage::kIdFirstEdit)->isEnabled());
    page->Control<QComboBox>(CCondensedPage::kIdNotes)->setCurrentIndex(2);
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nTranscriptColumns, 2);
    // Layout 0 stores 2 columns and 1 row. The 2x5 grid loaded as layout 0, so applying replaces
    // its 5 rows although the layout list was not touched.
    EXPECT_EQ(setup.nTranscriptRows, 1);
    EXPECT_EQ(setup.nNotesMode, 2);
    EXPECT_EQ(setup.nStartFullSized, -1);
    EXPECT_EQ(setup.nEndFullSized, 0);
    EXPECT_EQ(setup.nDisplayAnnotationsInFooter, 1) << "a sheet without annotations leaves the footer choice";

    page->Control<QRadioButton>(CCondensedPage::kIdFirst)->setChecked(true);
    EXPECT_TRUE(page->Control<QLineEdit>(CCondensedPage::kIdFirstEdit)->isEnabled());
    page->Control<QLineEdit>(CCondensedPage::kIdFirstEdit)->setText("2");
    page->Control<QLineEdit>(CCondensedPage::kIdLastEdit)->setText("1");
    // Entry 0 is position -1, no page range, and nCondensedPageRange comes out as 0 with it.
    page->Control<CStdAlignCombo>(CCondensedPage::kIdRange)->setCurrentIndex(0);
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nWhichCondensed, 0);
    EXPECT_EQ(setup.nStartFullSized, 2);
    EXPECT_EQ(setup.nEndFullSized, 1);
    EXPECT_EQ(setup.nPageRangePos, -1);
    EXPECT_EQ(setup.nCondensedPageRange, 0);
    EXPECT_EQ(setup.nPrintPitch, 0);
}

// Exhibit sheets: no "All unnumbered pages" (a stored choice of it becomes
// None), no condensed font; the native document's one layout.
TEST_F(PageSetupPages, CondensedPageOfTheExhibitSheets)
{
    CTxPS& setup = Tx(2);
    setup.nWhichCondensed = 1;
    // The fifth argument hands the exhibit sheet a setup made for condensed transcripts, which is
    // how it can meet a choice that it does not offer.
    CImagePageSetupSheet image(nullptr, m_theme.get(), 15, false, &setup, nullptr, false, 1);
    ASSERT_TRUE(image.Show(nullptr, false, false));
    auto* page = FindPage<CCondensedPage>(image);
    EXPECT_TRUE(page->Control<QRadioButton>(CCondensedPage::kIdUnnumbered)->isHidden());
    EXPECT_TRUE(page->Control<QRadioButton>(CCondensedPage::kIdNone)->isChecked());
    EXPECT_TRUE(page->Control<QComboBox>(CCondensedPage::kIdFont)->isHidden());
    EXPECT_FALSE(page->Control<QComboBox>(CCondensedPage::kIdLayout)->isHidden());

    CVTPageSetupSheet native(nullptr, m_theme.get(), 17, false, &setup, nullptr, false, 1);
    // Set before Show, so that the option is in place when the pages are shown. The layout list
    // then holds a single entry and is hidden, since there is nothing to choose.
    native.SetVTOption(true);
    ASSERT_TRUE(native.Show(nullptr, false, false));
    auto* list = FindPage<CCondensedPage>(native)->Control<QComboBox>(CCondensedPage::kIdLayout);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "Dual Column");
    EXPECT_TRUE(list->isHidden());
}

// The annotation page's footer display and the condensed page's footer
// layout move together.
TEST_F(PageSetupPages, AnnotationFooterAndCondensedLayout)
{
    CTxPS& setup = Tx(2);
    setup.nAnnotColorPrint = 0;
    setup.nDisplayAnnotationsInFooter = 0;
    auto sheet = Open(2, false, true);
    auto* annotations = FindPage<CAnnotationPage>(*sheet);
    auto* condensed = FindPage<CCondensedPage>(*sheet);
    ASSERT_NE(annotations, nullptr);
    auto* display = annotations->Control<QCheckBox>(CAnnotationPage::kIdDisplay);
    // These ids belong to controls of different classes, so they are looked up as plain widgets
    // and not through Control, which needs the type.
    for (int id : {CAnnotationPage::kIdSelectIssues, CAnnotationPage::kIdQuickMarks, CAnnotationPage::kIdNoIssues,
                   CAnnotationPage::kIdFooter, CAnnotationPage::kIdMode})
        EXPECT_FALSE(FindChildById(annotations, id)->isEnabled()) << id;
    display->setChecked(true);
    EXPECT_TRUE(annotations->Control<QComboBox>(CAnnotationPage::kIdMode)->isEnabled());
    // Ticking this box reaches into the other page: the layout list gets the footer layout as its
    // first entry and selects it, and the notes list is disabled. On apply that layout is stored
    // as a 2x2 grid.
    annotations->Control<QCheckBox>(CAnnotationPage::kIdFooter)->setChecked(true);
    auto* layouts = condensed->Control<QComboBox>(CCondensedPage::kIdLayout);
    EXPECT_EQ(layouts->itemText(0).toStdString(), CCondensedPage::kFooterLayout);
    EXPECT_EQ(layouts->currentIndex(), 0);
    EXPECT_FALSE(condensed->Control<QComboBox>(CCondensedPage::kIdNotes)->isEnabled());
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nTranscriptColumns, 2);
    EXPECT_EQ(setup.nTranscriptRows, 2);
    EXPECT_EQ(setup.nAnnotColorPrint, 1);
    EXPECT_EQ(setup.nDisplayAnnotationsInFooter, 1);

    // Another layout turns the footer display off again.
    layouts->setCurrentIndex(layouts->findData(3));
    EXPECT_FALSE(annotations->IsFooterDisplayOn());
    EXPECT_NE(layouts->itemText(0).toStdString(), CCondensedPage::kFooterLayout);
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nDisplayAnnotationsInFooter, 0);
    EXPECT_EQ(setup.nTranscriptRows, 4);

    // Turning the display off leaves the dependent values as they are.
    annotations->Control<QCheckBox>(CAnnotationPage::kIdQuickMarks)->setChecked(true);
    display->setChecked(false);
    EXPECT_FALSE(annotations->Control<QCheckBox>(CAnnotationPage::kIdQuickMarks)->isEnabled());
    EXPECT_TRUE(annotations->Control<QCheckBox>(CAnnotationPage::kIdQuickMarks)->isChecked());
}

TEST_F(PageSetupPages, AnnotationModesBySheet)
{
    CTxPS& setup = Tx(1);
    setup.nAnnotColorPrint = 1;
    setup.nAnnotPrintMode = 2;
    auto sheet = Open(1, false, true);
    auto* mode = FindPage<CAnnotationPage>(*sheet)->Control<QComboBox>(CAnnotationPage::kIdMode);
    ASSERT_EQ(mode->count(), 4);
    EXPECT_EQ(mode->currentText(), "Combined borders");
    // Chosen by its text, so the test does not depend on where the entry stands; the number stored
    // for Bold is 3.
    mode->setCurrentIndex(mode->findText("Bold"));
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nAnnotPrintMode, 3);

    // The native document's mode is fixed to Highlight.
    CVTPageSetupSheet native(nullptr, m_theme.get(), 16, false, &setup, nullptr, false, 1);
    ASSERT_TRUE(native.Show(nullptr, false, true));
    auto* nativeMode = FindPage<CAnnotationPage>(native)->Control<QComboBox>(CAnnotationPage::kIdMode);
    // The setup passed in still holds 3, Bold, from the apply above. The sheet shows Highlight
    // regardless.
    EXPECT_EQ(nativeMode->currentText(), "Highlight");
    EXPECT_FALSE(nativeMode->isEnabled());
    EXPECT_TRUE(FindPage<CAnnotationPage>(native)->IsFooterOptionShown());
    // A condensed exhibit has no annotation footer.
    CImagePageSetupSheet image(nullptr, m_theme.get(), 15, false, &Tx(2), nullptr, false, 1);
    ASSERT_TRUE(image.Show(nullptr, false, true));
    // Makes sure the setup really is condensed; otherwise the two checks below would not be
    // testing the case they are meant for.
    ASSERT_TRUE(image.GetSetup()->nCondensed != 0);
    EXPECT_FALSE(FindPage<CAnnotationPage>(image)->IsFooterOptionShown());
    EXPECT_TRUE(FindPage<CAnnotationPage>(image)->Control<QCheckBox>(CAnnotationPage::kIdFooter)->isHidden());
}

// Select Issues goes to the sheet's source; a change modifies the page.
TEST_F(PageSetupPages, SelectIssuesThroughTheSource)
{
    // Answers without a dialog: it replaces the list with two fixed issues and returns true, which
    // the page takes as a change. It is declared before the sheet that receives its address, so it
    // is destroyed after it.
    class CSource : public IAnnotationIssueSource {
    public:
        bool SelectIssues(std::vector<int32_t>& issues, QWidget*) override
        {
            issues = {4, 9};
            return true;
        }
    } source;
    CTxPS& setup = Tx(1);
    // Needed for the click below. With 0 the annotation display is off and the Select Issues
    // button is disabled, and click() does nothing on a disabled button.
    setup.nAnnotColorPrint = 1;
    CTxPageSetupSheet sheet(nullptr, m_theme.get(), 1, false, nullptr, &source, false);
    ASSERT_TRUE(sheet.Show(nullptr, false, true));
    auto* page = FindPage<CAnnotationPage>(sheet);
    qobject_cast<QPushButton*>(FindChildById(page, CAnnotationPage::kIdSelectIssues))->click();
    EXPECT_TRUE(page->IsModified());
    sheet.OnApplyNow();
    EXPECT_THAT(setup.selectedIssues, ElementsAre(4, 9));
}

// The signature options follow the transcript's signature; an unsigned
// transcript's sheet leaves the setup's own choices alone.
TEST_F(PageSetupPages, AdvancedSignatureOptions)
{
    CTxPS& setup = Tx(1);
    setup.nPrintSigDetails = 1;
    setup.bPrintSigImage = true;
    setup.bPrintSeal = true;
    // Printing the signature details brings the unique ID with it. Although 0 is stored, the box
    // appears ticked and locked. Clearing the details unlocks it but leaves the tick, so the apply
    // stores 1.
    setup.nPrintUniqueID = 0;
    {
        // The inner block destroys this sheet before the unsigned one is opened on the same setup.
        auto sheet = Open(1, true);
        auto* page = FindPage<CAdvancedPage>(*sheet);
        auto* uniqueId = page->Control<QCheckBox>(CAdvancedPage::kIdUniqueId);
        EXPECT_TRUE(uniqueId->isChecked());
        EXPECT_FALSE(uniqueId->isEnabled());
        page->Control<QCheckBox>(CAdvancedPage::kIdSigDetails)->setChecked(false);
        EXPECT_TRUE(uniqueId->isEnabled());
        page->Control<QCheckBox>(CAdvancedPage::kIdSeal)->setChecked(false);
        sheet->OnApplyNow();
        EXPECT_EQ(setup.nPrintSigDetails, 0);
        EXPECT_FALSE(setup.bPrintSeal);
        EXPECT_EQ(setup.nPrintUniqueID, 1);
    }
    // The first sheet cleared these two, so they are set again; bPrintSigImage was not touched and
    // is still true.
    setup.nPrintSigDetails = 1;
    setup.bPrintSeal = true;
    auto sheet = Open(1, false);
    auto* page = FindPage<CAdvancedPage>(*sheet);
    for (int id : {CAdvancedPage::kIdSigDetails, CAdvancedPage::kIdSigImage, CAdvancedPage::kIdSeal}) {
        EXPECT_FALSE(page->Control<QCheckBox>(id)->isChecked()) << id;
        EXPECT_FALSE(page->Control<QCheckBox>(id)->isEnabled()) << id;
    }
    // An unrelated edit, so that the page has something to store. Without it, the signature values
    // could survive merely because nothing was written.
    page->Control<QCheckBox>(CAdvancedPage::kIdAppendWordIndex)->toggle();
    sheet->OnApplyNow();
    // The boxes were shown cleared and disabled, yet the stored choices are intact. Storing what
    // the disabled boxes show would have wiped them for the next signed transcript.
    EXPECT_EQ(setup.nPrintSigDetails, 1);
    EXPECT_TRUE(setup.bPrintSigImage);
    EXPECT_TRUE(setup.bPrintSeal);
}

// Spaces beyond 50 are refused and nothing is applied; the padding is cut
// to 99.
TEST_F(PageSetupPages, AdvancedRangesRefuseAndCut)
{
    CTxPS& setup = Tx(1);
    setup.nLineToTextSpaces = 3;
    auto sheet = Open(1);
    auto* page = FindPage<CAdvancedPage>(*sheet);
    // The page has to be the current one for the tab change further down to count as leaving it.
    ASSERT_TRUE(sheet->SetActivePage(page->GetPageIndex()));
    page->Control<QLineEdit>(CAdvancedPage::kIdLineToText)->setText("51");
    auto* padding = page->Control<QLineEdit>(CAdvancedPage::kIdPadding);
    padding->setText("150");
    // The padding is cut while it is being entered and without a message, so the single box
    // counted below comes from the 51.
    EXPECT_EQ(padding->text(), "99");
    sheet->OnApplyNow();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Please enter an integer between 0 and 50.");
    EXPECT_EQ(setup.nLineToTextSpaces, 3);
    // The refused edit stays pending, so the user can correct it and apply again, as the 50 below
    // does.
    EXPECT_TRUE(page->IsModified());
    // Leaving the page is refused too.
    sheet->Tabs()->setCurrentIndex(0);
    // The tab change is turned back: the active page is still the one with the refused value.
    EXPECT_EQ(sheet->GetActiveIndex(), page->GetPageIndex());
    page->Control<QLineEdit>(CAdvancedPage::kIdLineToText)->setText("50");
    sheet->OnApplyNow();
    EXPECT_EQ(setup.nLineToTextSpaces, 50);
    EXPECT_EQ(setup.nHdrFtrPadding, 99);
}

// The column count limits the size; Automatic numbering stores -1.
TEST_F(PageSetupPages, WordIndexPitchLimitAndNumbering)
{
    struct SRow {
        int columns;
        int32_t pitch;
        int32_t stored;
        const char* message;
    };
    // The third number is the pitch after the limit: at 10 columns 10 drops to 7, at 8 columns 12
    // drops to 10, and at 7 columns 12 passes. A null message means that no box may appear.
    const SRow rows[] = {
        {10, 10, 7, "For a 10-column layout, font pitch cannot exceed 7.\nThe pitch will be changed."},
        {8, 12, 10, "For an 8-column layout, font pitch cannot exceed 10.\nThe pitch will be changed."},
        {7, 12, 12, nullptr},
    };
    auto* setup = dynamic_cast<CWordIndexPS*>(m_theme->GetPrintSetup(3));
    ASSERT_NE(setup, nullptr);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.columns);
        boxes.clear();
        // The rows share one setup, and each apply changes it, so both values are put back before
        // the next sheet loads them.
        setup->nWordIndexPitch = row.pitch;
        setup->nPageNumbering = 4;
        auto sheet = Open(3);
        auto* page = FindPage<CWordIndexPage>(*sheet);
        auto* start = page->Control<QLineEdit>(CWordIndexPage::kIdStartEdit);
        EXPECT_TRUE(start->isEnabled());
        EXPECT_EQ(start->text(), "4");
        // The list starts at one column, so the index is the column count less one.
        page->Control<QComboBox>(CWordIndexPage::kIdColumns)->setCurrentIndex(row.columns - 1);
        page->Control<QRadioButton>(CWordIndexPage::kIdAutomatic)->setChecked(true);
        EXPECT_FALSE(start->isEnabled());
        sheet->OnApplyNow();
        EXPECT_EQ(setup->nColumns, row.columns);
        EXPECT_EQ(setup->nWordIndexPitch, row.stored);
        // Automatic overrides the start number: the edit held 4, but -1 is stored.
        EXPECT_EQ(setup->nPageNumbering, -1);
        if (row.message) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], row.message);
            // Unlike a value out of range, this is a warning and not a refusal. The apply goes
            // through with the lower pitch, and the list on the page is moved to match it.
            EXPECT_EQ(page->Control<CWiPitchCombo>(CWordIndexPage::kIdSize)->Pitch(), row.stored);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// The dictionary always puts words on lines of their own.
TEST_F(PageSetupPages, DictionarySeparateLinesFixed)
{
    auto* setup = dynamic_cast<CWordIndexPS*>(m_theme->GetPrintSetup(5));
    ASSERT_NE(setup, nullptr);
    // Stored against the rule on purpose, to show that the tick comes from the dictionary sheet
    // and not from the setup.
    setup->bWordsSeparate = false;
    auto sheet = Open(5);
    auto* page = FindPage<CWordIndexPage>(*sheet);
    EXPECT_EQ(page->GetTitle(), "Words");
    auto* separate = page->Control<QCheckBox>(CWordIndexPage::kIdSeparate);
    EXPECT_TRUE(separate->isChecked());
    EXPECT_FALSE(separate->isEnabled());
    page->Control<QCheckBox>(CWordIndexPage::kIdHits)->toggle();
    sheet->OnApplyNow();
    // The fixed tick is for display: after an apply that stores another edit, the setup's own
    // false is unchanged.
    EXPECT_FALSE(setup->bWordsSeparate);
    // The word index as the front end opens it hides the option.
    auto wordIndex = Open(3, false, true);
    EXPECT_TRUE(FindPage<CWordIndexPage>(*wordIndex)->Control<QCheckBox>(CWordIndexPage::kIdSeparate)->isHidden());
    EXPECT_TRUE(FindPage<CWINumberingPage>(*wordIndex)
                    ->Control<QCheckBox>(CNumberingPage::kIdInsideHdrFtr)
                    ->isHidden());
}

// Best fit 0, normal 100, a zoom of 10 to 650.
TEST_F(PageSetupPages, ScalingChoicesAndRange)
{
    CBasePS* setup = m_theme->GetPrintSetup(1);
    setup->nZoomPercent = 150;
    CTxPageSetupSheet sheet(nullptr, m_theme.get(), 1, false, nullptr, nullptr, false);
    // The page is built directly and the sheet is never shown, so the test makes the calls in
    // their order: EnsureInitialised to load the controls, UpdateData(true) to read and check
    // them, then Store to write to the setup.
    CScalingPage page(setup, &sheet);
    page.EnsureInitialised();
    auto* list = page.Control<QComboBox>(CScalingPage::kIdZoomList);
    // 150 is neither 0 (best fit) nor 100 (normal), so it loads as a zoom.
    EXPECT_TRUE(page.Control<QRadioButton>(CScalingPage::kIdZoom)->isChecked());
    EXPECT_EQ(list->currentText(), "150 %");
    EXPECT_EQ(list->findText("150 %"), 6);
    // One value below the range, one above it and one that is not a number. All three get the same
    // message, and UpdateData returns false, so Store is not called for them.
    for (const char* refused : {"5", "700 %", "x"}) {
        SCOPED_TRACE(refused);
        boxes.clear();
        list->setCurrentText(QString::fromLatin1(refused));
        EXPECT_FALSE(page.UpdateData(true));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Please enter an integer between 10 and 650.");
    }
    // The upper limit itself is accepted, and the percent sign may be left out.
    list->setCurrentText("650");
    ASSERT_TRUE(page.UpdateData(true));
    page.Store();
    EXPECT_EQ(setup->nZoomPercent, 650);
    page.Control<QRadioButton>(CScalingPage::kIdBestFit)->setChecked(true);
    EXPECT_FALSE(list->isEnabled());
    // Best fit is stored as 0, which is below the zoom's minimum of 10, so the range check must
    // not apply while this choice is selected.
    ASSERT_TRUE(page.UpdateData(true));
    page.Store();
    EXPECT_EQ(setup->nZoomPercent, 0);
    page.Control<QRadioButton>(CScalingPage::kIdNormal)->setChecked(true);
    ASSERT_TRUE(page.UpdateData(true));
    page.Store();
    EXPECT_EQ(setup->nZoomPercent, 100);
}

}  // namespace
}  // namespace pagesetuptest
