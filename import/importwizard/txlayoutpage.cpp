/*
 * Turns the measurements of a plain-text file into proposed layout values and takes the corrected
 * ones back into the wizard. OnNextEntry analyses the first source and fills both the controls and
 * the wizard's fields; OnNext reads the controls and, without advanced options, converts at once.
 * OnBackTo does not analyse again, so it leaves the user's corrections in the boxes.
 */
#include "import/importwizard/txlayoutpage.h"

#include "import/importwizard/helptopics.h"
#include "import/importwizard/txtextpages_p.h"
#include "import/importwizard/txwizard.h"

#include "shellbase/helpers.h"
#include "util/xerr.h"
#include "util/xfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <string>

using namespace txtextpages;

namespace {

// The limits fill the drop-down and also bound the measured value in OnNextEntry. The default has
// to stay between them, or the fallback would have no item to select.
constexpr int kLayoutMinLines = 21;
constexpr int kLayoutMaxLines = 60;
constexpr int kLayoutDefaultLines = 25;

}  // namespace

CTXLayoutPage::CTXLayoutPage(bool update) : CTXWizPage(kIddTxLayout)
{
    SetUpdate(update);
}

CTXLayoutPage::~CTXLayoutPage() = default;

bool CTXLayoutPage::CreateControls()
{
    QLabel* startLabel = MakeStatic("&Starting page #:");
    PlaceControl(startLabel, 0, 12, 17, 54, 8);
    m_startPage = new QLineEdit;
    // OnNext finds this box and the lines box by id, not by pointer, so the ids given here must
    // match the ones it reads.
    PlaceControl(m_startPage, kIdLayoutStartPage, 67, 15, 27, 12);
    startLabel->setBuddy(m_startPage);

    QLabel* linesLabel = MakeStatic("&Lines per page:", Qt::AlignRight);
    PlaceControl(linesLabel, 0, 102, 17, 52, 8);
    m_lines = new QComboBox;
    m_lines->setEditable(true);
    m_lines->setInsertPolicy(QComboBox::NoInsert);
    for (int n = kLayoutMinLines; n <= kLayoutMaxLines; ++n)
        m_lines->addItem(QString::number(n));
    // The drop-down's height in the template is its list's; the box itself
    // is one edit line high.
    PlaceControl(m_lines, kIdLayoutLines, 156, 15, 33, 12);
    m_lines->setMaxVisibleItems(10);
    linesLabel->setBuddy(m_lines);

    QLabel* secondLabel = MakeStatic("Second &page #:");
    PlaceControl(secondLabel, 0, 12, 34, 54, 8);
    m_secondPage = new QLineEdit;
    // Display only: the analysis fills it and OnNext does not read it back.
    m_secondPage->setReadOnly(true);
    m_secondPage->setEnabled(false);
    PlaceControl(m_secondPage, kIdLayoutSecondPage, 67, 32, 27, 12);
    secondLabel->setBuddy(m_secondPage);

    m_advanced = new QCheckBox(QStringLiteral("&Advanced options"));
    PlaceControl(m_advanced, kIdLayoutAdvanced, 12, 95, 73, 10);

    m_note = new QLabel(QStringLiteral(
        "Use advanced options when importing files with inconsistent or missing line and page numbers."));
    m_note->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceControl(m_note, kIdLayoutNote, 12, 110, 253, 19);
    FitTextsToTheirContent(this);
    return true;
}

bool CTXLayoutPage::UpdateData(bool save)
{
    CTXImportWizard* wizard = WizardOf(*this);
    // m_advanced is null until CreateControls has run; a transfer before that changes nothing and
    // still reports success.
    if (wizard == nullptr || m_advanced == nullptr)
        return true;
    if (save)
        wizard->m_bAdvanced = m_advanced->isChecked();
    else
        m_advanced->setChecked(wizard->m_bAdvanced);
    return true;
}

bool CTXLayoutPage::InitPage()
{
    CTXWizPage::InitPage();
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return true;
    GetInt("KeepHdrFtr", wizard->m_nKeepHdrFtr, 1);
    int32_t countUnnumbered = 1;
    GetInt("CountNonLineNumPages", countUnnumbered, 1);
    // The setting says count, the field says exclude, so the value is inverted: a stored 0 gives
    // 1, any other value gives 0.
    wizard->m_nExcludeUnnumberedPages = countUnnumbered == 0 ? 1 : 0;
    GetInt("IncludeFooters", wizard->m_nIncludeFooters, 1);
    return true;
}

bool CTXLayoutPage::OnNextEntry()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return false;
    if (wizard->m_sources.empty()) {
        Inform(kTxtNoSource);
        return false;
    }
    if (QWidget* viewAscii = wizard->GetViewAsciiButton())
        viewAscii->show();
    CWaitCursor wait;

    int32_t assumeDos = 0;
    GetInt("AssumeDosASCII", assumeDos, 0);
    std::unique_ptr<CTXPreParser> parser = GetConverterFactory().MakePreParser(assumeDos != 0);
    if (!parser) {
        XErrReport("XERR_OUTOFMEMORY");
        return false;
    }
    m_advanced->setChecked(wizard->m_bAdvanced);

    const std::string& path = wizard->m_sources.front().strSourcePath;
    XFile file;
    // The handle is not read from here, since the parser takes the path itself. Opening first
    // makes a file that cannot be opened fail before the parser runs.
    if (!file.Open(path, kXFileModeRead)) {
        XErrShowMessage();
        return false;
    }
    // A file the parser cannot take in is as unreadable as one that does
    // not open.
    if (!parser->ReadFile(path)) {
        XErrShowMessage();
        return false;
    }
    // The largest int32_t, so no page number of that type lies beyond it. Both fields are reset
    // before the analysis, so values from an earlier pass do not carry over.
    wizard->m_nLastPageWithLineNums = 2147483647;
    wizard->m_nApplyLineNumsToUnnumbered = 0;

    CTXPreParser::Result result;
    if (!parser->Analyze(result)) {
        XErrShowMessage();
        return false;
    }
    wizard->m_nInitialPagesNoLineNums = result.nInitialPagesNoLineNums;
    wizard->m_nApplyFromFirstNumbered = result.nApplyFromFirstNumbered;
    wizard->m_nPageNumsPresent = result.nPageNumsPresent;

    m_startPage->setText(QString::number(result.nFirstPage));
    m_secondPage->setText(QString::number(result.nSecondPage));

    if (wizard->m_nInitialPagesNoLineNums != 0) {
        // Only the box is ticked; m_bAdvanced follows when OnNext or a saving UpdateData reads it,
        // so the user can still untick it.
        m_advanced->setChecked(true);
        m_note->setText(QString::fromLatin1(kLayoutNoLineNumbersNote));
    }

    int32_t lines = result.nLinesPerPage;
    // A measured 20 or 61 falls outside and becomes 25, while 21 and 60 are kept.
    if (lines < kLayoutMinLines || lines > kLayoutMaxLines)
        lines = kLayoutDefaultLines;
    // Every item has two digits, so a prefix match on a two-digit number finds exactly that item.
    SelectItemWithPrefix(m_lines, std::to_string(lines));

    (void)file.Close();  // opened for reading only
    return true;
}

bool CTXLayoutPage::OnNext()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return false;
    if (wizard->m_sources.empty()) {
        Inform(kTxtNoSource);
        return false;
    }
    // Only the first four characters count, as the box has always read them.
    wizard->m_nLinesPerPage = ReadNumber(ItemText(*this, kIdLayoutLines).substr(0, 4));
    wizard->m_nStartPage = ReadNumber(ItemText(*this, kIdLayoutStartPage));
    wizard->m_bAdvanced = m_advanced->isChecked();
    // The import comes after the fields above are set; if it fails, OnNext returns false. With the
    // box ticked, nothing is converted here.
    if (!wizard->m_bAdvanced) {
        bool notify = true;
        if (!wizard->ImportSource(wizard->m_sources.front(), notify, false))
            return false;
    }
    return true;
}

bool CTXLayoutPage::OnBackTo()
{
    // The decision below uses the m_bAdvanced that OnNext stored when the page was left.
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return true;
    // With advanced options nothing has been converted yet.
    if (wizard->m_bAdvanced)
        return true;
    return ConfirmReimport(*wizard);
}

bool CTXLayoutPage::OnBack()
{
    return true;
}

bool CTXLayoutPage::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportLayoutUpdateHelpTopic : kImportLayoutHelpTopic);
    return true;
}
