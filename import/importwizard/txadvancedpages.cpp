/*
 * Builds two wizard pages on which the user says how a transcript file's lines and pages are
 * numbered, and turns the answers into settings on the wizard. InitPage fills the controls from
 * the wizard's fields, and OnNext checks the controls, stores some answers as persistent settings
 * and then writes the fields back. The wizard is the only state the pages share: the number of
 * unnumbered initial pages chosen on the first page decides whether one of the second page's
 * choices is available. Going on from the second page also runs the import, so both pages' answers
 * have to be in the wizard by then.
 */
#include "import/importwizard/txadvancedpages.h"

#include "import/importwizard/helptopics.h"
#include "import/importwizard/txtextpages_p.h"
#include "import/importwizard/txwizard.h"

#include "shellbase/helpers.h"
#include "util/ui/messagebox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using namespace txtextpages;

namespace {

// Stands for "no last page with line numbers was given". It is the largest int32_t, so a stored
// last page can be told from it by a plain comparison.
constexpr int32_t kNoLimit = 2147483647;

}  // namespace

// --- CTXAdvancedPage1 ---

CTXAdvancedPage1::CTXAdvancedPage1(bool update) : CTXWizPage(kIddTxAdvanced1)
{
    SetUpdate(update);
}

CTXAdvancedPage1::~CTXAdvancedPage1() = default;

bool CTXAdvancedPage1::CreateControls()
{
    // Controls placed with id 0 are not looked up again. The label after the page count has an id
    // of its own because it is enabled and disabled along with the boxes.
    PlaceControl(MakeStatic("Line numbers"), 0, 12, 17, 43, 8);
    PlaceControl(MakeEtchedLine(), 0, 56, 20, 216, 1);
    auto* none = new QCheckBox(QStringLiteral("This file has n&o line numbers at all"));
    PlaceControl(none, kIdAdvNoLineNumbers, 19, 32, 121, 10);
    auto* first = new QCheckBox(QStringLiteral("The &first"));
    PlaceControl(first, kIdAdvFirstPages, 19, 49, 41, 10);
    PlaceControl(new QLineEdit, kIdAdvFirstPagesCount, 61, 48, 24, 14);
    PlaceControl(MakeStatic("page(s) have no line numbers"), kIdAdvFirstPagesLabel, 92, 49, 94, 8);
    PlaceControl(new QCheckBox(QStringLiteral("&Exclude pages without line numbers from the page count")),
                 kIdAdvExclude, 32, 66, 194, 10);
    auto* last = new QCheckBox(QStringLiteral("The &last page with line numbers is"));
    PlaceControl(last, kIdAdvLastPage, 19, 83, 122, 10);
    PlaceControl(new QLineEdit, kIdAdvLastPageNumber, 142, 82, 24, 14);
    PlaceControl(new QCheckBox(QStringLiteral("A&pply line numbers to pages without them")),
                 kIdAdvApplyLineNumbers, 19, 100, 146, 10);

    // Qt emits clicked for the user's clicks but not for setChecked, so InitPage has to call the
    // handlers itself after it sets the boxes.
    connect(none, &QCheckBox::clicked, this, [this] { OnNoLineNumbersClicked(); });
    connect(first, &QCheckBox::clicked, this, [this] { OnFirstPagesClicked(); });
    connect(last, &QCheckBox::clicked, this, [this] { OnLastPageClicked(); });
    FitTextsToTheirContent(this);
    return true;
}

// With save true, copies the controls into the members; with false, copies the members into the
// controls. OnNext relies on the first direction before it validates.
bool CTXAdvancedPage1::UpdateData(bool save)
{
    // One control stands for the whole set: while it does not exist there is nothing to transfer,
    // and that counts as success.
    if (GetDlgItem(kIdAdvNoLineNumbers) == nullptr)
        return true;
    if (save) {
        m_bApply = IsChecked(*this, kIdAdvApplyLineNumbers);
        m_bExclude = IsChecked(*this, kIdAdvExclude);
        m_bFirstPages = IsChecked(*this, kIdAdvFirstPages);
        m_bLastPage = IsChecked(*this, kIdAdvLastPage);
        m_bNoLineNumbers = IsChecked(*this, kIdAdvNoLineNumbers);
        m_nFirstPages = ReadNumber(ItemText(*this, kIdAdvFirstPagesCount));
        m_nLastPage = ReadNumber(ItemText(*this, kIdAdvLastPageNumber));
    } else {
        SetChecked(*this, kIdAdvApplyLineNumbers, m_bApply);
        SetChecked(*this, kIdAdvExclude, m_bExclude);
        SetChecked(*this, kIdAdvFirstPages, m_bFirstPages);
        SetChecked(*this, kIdAdvLastPage, m_bLastPage);
        SetChecked(*this, kIdAdvNoLineNumbers, m_bNoLineNumbers);
        SetItemText(*this, kIdAdvFirstPagesCount, std::to_string(m_nFirstPages));
        SetItemText(*this, kIdAdvLastPageNumber, std::to_string(m_nLastPage));
    }
    return true;
}

bool CTXAdvancedPage1::InitPage()
{
    CTXWizPage::InitPage();
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return true;
    // -1 means the file has no line numbers at all, 0 that they start on the first page, and a
    // positive value how many pages come before them. With 3, "The first" is checked and its field
    // shows 3; with 0, the field shows 0 and the box is left alone.
    const int32_t initial = wizard->m_nInitialPagesNoLineNums;
    if (initial != -1) {
        if (initial != 0)
            SetChecked(*this, kIdAdvFirstPages, true);
        SetItemText(*this, kIdAdvFirstPagesCount, std::to_string(initial));
        OnFirstPagesClicked();
        if (wizard->m_nLastPageWithLineNums != kNoLimit) {
            SetChecked(*this, kIdAdvLastPage, true);
            SetItemText(*this, kIdAdvLastPageNumber, std::to_string(wizard->m_nLastPageWithLineNums));
        }
    } else {
        SetChecked(*this, kIdAdvNoLineNumbers, true);
        SetItemText(*this, kIdAdvFirstPagesCount, "0");
        SetItemText(*this, kIdAdvLastPageNumber, "0");
    }
    SetChecked(*this, kIdAdvApplyLineNumbers, wizard->m_nApplyLineNumsToUnnumbered != 0);
    SetChecked(*this, kIdAdvExclude, wizard->m_nExcludeUnnumberedPages != 0);
    // Has to come after the boxes are set, because it works out from them which controls are
    // enabled.
    OnNoLineNumbersClicked();
    return true;
}

void CTXAdvancedPage1::OnNoLineNumbersClicked()
{
    const bool none = IsChecked(*this, kIdAdvNoLineNumbers);
    // Clearing the box keeps OnNext from asking for a count of initial pages that no longer
    // applies. Unchecking "no line numbers" later does not check it again.
    if (none)
        SetChecked(*this, kIdAdvFirstPages, false);
    for (int id : {kIdAdvFirstPages, kIdAdvFirstPagesLabel, kIdAdvExclude, kIdAdvLastPage})
        EnableItem(*this, id, !none);
    // A number field needs both conditions: the file has line numbers, and the field's own box is
    // checked.
    EnableItem(*this, kIdAdvFirstPagesCount, !none && IsChecked(*this, kIdAdvFirstPages));
    EnableItem(*this, kIdAdvLastPageNumber, !none && IsChecked(*this, kIdAdvLastPage));
    EnableItem(*this, kIdAdvApplyLineNumbers, true);
}

void CTXAdvancedPage1::OnFirstPagesClicked()
{
    const bool first = IsChecked(*this, kIdAdvFirstPages);
    EnableItem(*this, kIdAdvFirstPagesCount, first);
    EnableItem(*this, kIdAdvFirstPagesLabel, first);
}

void CTXAdvancedPage1::OnLastPageClicked()
{
    EnableItem(*this, kIdAdvLastPageNumber, IsChecked(*this, kIdAdvLastPage));
}

bool CTXAdvancedPage1::OnNext()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return false;
    UpdateData(true);
    // The count matters only while its box is checked. Checked with 0 in the field, the page shows
    // the message, puts the focus on the field and stays; unchecked, the same 0 passes.
    if (m_bFirstPages && m_nFirstPages < 1) {
        Inform(kAdvNeedInitialPages);
        FocusItem(*this, kIdAdvFirstPagesCount);
        return false;
    }
    // Checked also when the box is disabled (no line numbers at all).
    if (m_bLastPage && m_nLastPage < 1) {
        Inform(kAdvNeedLastPage);
        FocusItem(*this, kIdAdvLastPageNumber);
        return false;
    }
    // Stored first: a choice that cannot be kept leaves the wizard as it was.
    if (!WriteInt("CountNonLineNumPages", m_bExclude ? 0 : 1)) {
        Inform(kTxtSettingsNotSaved);
        return false;
    }
    // Uses the encoding that InitPage reads back. "The first 2 pages" with no last page gives 2
    // and kNoLimit; no line numbers at all gives -1 and kNoLimit, whatever the other fields hold.
    if (m_bNoLineNumbers) {
        wizard->m_nInitialPagesNoLineNums = -1;
        wizard->m_nLastPageWithLineNums = kNoLimit;
    } else {
        wizard->m_nInitialPagesNoLineNums = m_bFirstPages ? m_nFirstPages : 0;
        wizard->m_nLastPageWithLineNums = m_bLastPage ? m_nLastPage : kNoLimit;
    }
    wizard->m_nApplyLineNumsToUnnumbered = m_bApply ? 1 : 0;
    // The wizard's flag has the opposite sense of the stored setting: excluding unnumbered pages
    // gives 1 here and 0 in CountNonLineNumPages.
    wizard->m_nExcludeUnnumberedPages = m_bExclude ? 1 : 0;
    return true;
}

bool CTXAdvancedPage1::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportLineNumbersUpdateHelpTopic : kImportLineNumbersHelpTopic);
    return true;
}

// --- CTXAdvancedPage2 ---

CTXAdvancedPage2::CTXAdvancedPage2(bool update) : CTXWizPage(kIddTxAdvanced2)
{
    SetUpdate(update);
}

CTXAdvancedPage2::~CTXAdvancedPage2() = default;

bool CTXAdvancedPage2::CreateControls()
{
    // A static's mnemonic goes to the control after it.
    QLabel* numbersLabel = MakeStatic("Page n&umbers");
    PlaceControl(numbersLabel, 0, 12, 17, 46, 8);
    PlaceControl(MakeEtchedLine(), 0, 60, 20, 212, 1);
    auto* group = new QButtonGroup(this);
    const struct {
        int id;
        const char* text;
        int x, y, w, h;
    } radios[] = {
        {kIdAdvPageNumbersPresent, "Are &present on most pages; use them when found", 19, 31, 172, 10},
        {kIdAdvPageNumbersAbsent, "Are &not present in this file (first page will be page number 1)", 19, 43, 200, 10},
        {kIdAdvPageNumbersFromFirst, "Apply &only from the first page with line numbers", 19, 55, 162, 10},
    };
    // The order of the table is the numbering of m_nPageNumbers: 0 for present, 1 for absent, 2
    // for from the first numbered page. The ids array in UpdateData has to keep the same order.
    int index = 0;
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QString::fromLatin1(r.text));
        PlaceControl(radio, r.id, r.x, r.y, r.w, r.h);
        group->addButton(radio, index++);
        // The index has already been incremented, so 1 means the first radio button, which thereby
        // receives the label's mnemonic.
        if (index == 1)
            numbersLabel->setBuddy(radio);
    }
    QLabel* headersLabel = MakeStatic("&Headers and footers");
    PlaceControl(headersLabel, 0, 12, 73, 65, 8);
    PlaceControl(MakeEtchedLine(), 0, 77, 77, 195, 1);
    auto* keep = new QCheckBox(QStringLiteral("Prese&rve original headers and footers"));
    PlaceControl(keep, kIdAdvKeepHeaders, 19, 86, 133, 10);
    headersLabel->setBuddy(keep);
    PlaceControl(new QCheckBox(QStringLiteral("&Always treat the first footer line as part of the transcript text")),
                 kIdAdvFooterIsText, 19, 99, 199, 10);
    FitTextsToTheirContent(this);
    return true;
}

bool CTXAdvancedPage2::UpdateData(bool save)
{
    if (GetDlgItem(kIdAdvPageNumbersPresent) == nullptr)
        return true;
    const int ids[] = {kIdAdvPageNumbersPresent, kIdAdvPageNumbersAbsent, kIdAdvPageNumbersFromFirst};
    if (save) {
        // If no radio button is checked, m_nPageNumbers keeps its earlier value.
        for (int i = 0; i < 3; ++i)
            if (IsChecked(*this, ids[i]))
                m_nPageNumbers = i;
        m_bKeepHeaders = IsChecked(*this, kIdAdvKeepHeaders);
        m_bFooterIsText = IsChecked(*this, kIdAdvFooterIsText);
    } else {
        // The range test protects the array index; a value outside 0 to 2 leaves the radio buttons
        // as they are.
        if (m_nPageNumbers >= 0 && m_nPageNumbers < 3)
            SetChecked(*this, ids[m_nPageNumbers], true);
        SetChecked(*this, kIdAdvKeepHeaders, m_bKeepHeaders);
        SetChecked(*this, kIdAdvFooterIsText, m_bFooterIsText);
    }
    return true;
}

bool CTXAdvancedPage2::InitPage()
{
    CTXWizPage::InitPage();
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return true;
    // Absent page numbers win over the other flag: with m_nApplyFromFirstNumbered at 1 and
    // m_nPageNumsPresent at 0, the result is first 2, then 1.
    m_nPageNumbers = wizard->m_nApplyFromFirstNumbered > 0 ? 2 : 0;
    if (wizard->m_nPageNumsPresent == 0)
        m_nPageNumbers = 1;
    m_bKeepHeaders = wizard->m_nKeepHdrFtr != 0;
    m_bFooterIsText = wizard->m_nIncludeFooters != 0;
    UpdateData(false);
    return true;
}

bool CTXAdvancedPage2::OnNextEntry()
{
    // With -1 there is no page with line numbers to start from, so that choice is disabled. The
    // test is made here and not in InitPage because the first page's OnNext can change the value.
    if (CTXImportWizard* wizard = WizardOf(*this))
        EnableItem(*this, kIdAdvPageNumbersFromFirst, wizard->m_nInitialPagesNoLineNums != -1);
    return true;
}

bool CTXAdvancedPage2::OnNext()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return false;
    // The import below takes the front of this list, which must not be empty. Testing first also
    // means that nothing is stored when there is no source.
    if (wizard->m_sources.empty()) {
        Inform(kTxtNoSource);
        return false;
    }
    UpdateData(true);
    const bool keep = IsChecked(*this, kIdAdvKeepHeaders);
    const bool footer = IsChecked(*this, kIdAdvFooterIsText);
    // Both or neither: a failed save leaves the settings and the page as
    // they were.
    {
        SettingsBatch batch;
        // If the first write fails, the second is not tried and Commit is not called. The wizard's
        // fields are set only after the commit has succeeded.
        const bool written = WriteInt("KeepHdrFtr", keep ? 1 : 0) && WriteInt("IncludeFooters", footer ? 1 : 0);
        if (!written || !batch.Commit()) {
            Inform(kTxtSettingsNotSaved);
            return false;
        }
    }
    wizard->m_nKeepHdrFtr = keep ? 1 : 0;
    wizard->m_nIncludeFooters = footer ? 1 : 0;
    // Two flags carry the three choices: present gives 0 and 1, absent gives 0 and 0, from the
    // first numbered page gives 1 and 1. InitPage turns these pairs back into 0, 1 and 2.
    wizard->m_nApplyFromFirstNumbered = IsChecked(*this, kIdAdvPageNumbersFromFirst) ? 1 : 0;
    wizard->m_nPageNumsPresent = IsChecked(*this, kIdAdvPageNumbersAbsent) ? 0 : 1;
    bool notify = true;
    // Only the first source is imported here, and the result is the page's answer to Next. The
    // settings and the wizard's fields are already stored, and a failed import does not undo them
    // here.
    return wizard->ImportSource(wizard->m_sources.front(), notify, false);
}

bool CTXAdvancedPage2::OnBackTo()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return true;
    // OnNext on this page ends in an import, so the way back depends on the answer of
    // ConfirmReimport. Without a wizard, going back is allowed, whereas OnNext refuses to go on.
    return ConfirmReimport(*wizard);
}

bool CTXAdvancedPage2::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportPageNumbersUpdateHelpTopic : kImportPageNumbersHelpTopic);
    return true;
}
