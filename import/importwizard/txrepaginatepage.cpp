/*
 * Runs the wizard page on which the user chooses how a transcript is repaginated. InitPage loads
 * the stored settings into the controls, and the Apply functions then keep dependent controls
 * enabled or disabled to match the boxes. OnNext reads the controls back, checks them, saves the
 * choices and hands a parameter record to the wizard, whose Repaginate does the work. The page
 * shares the wizard's lines-per-page field with it, and keeps the value found on entry so that it
 * can be put back. OnBackTo discards the repaginated transcript.
 */
#include "import/importwizard/txrepaginatepage.h"

#include "import/importwizard/helptopics.h"
#include "import/importwizard/txtextpages_p.h"
#include "import/importwizard/txwizard.h"

#include "shellbase/helpers.h"
#include "util/ui/messagebox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cctype>

using namespace txtextpages;

namespace {

// These limits both fill the drop-down lists and bound the checks in OnNext, so changing one moves
// both together.
constexpr int kRepMinLines = 20;
constexpr int kRepMaxLines = 60;
constexpr int kMinChars = 45;
constexpr int kMaxChars = 70;
constexpr uint32_t kIgnoreChars = 256;  // 255 characters and the zero


QComboBox* DropDownList(int first, int last)
{
    // The items are the plain numbers, so a page length is selected by its text and read back with
    // ReadNumber.
    auto* combo = new QComboBox;
    combo->setEditable(false);
    for (int n = first; n <= last; ++n)
        combo->addItem(QString::number(n));
    // A list starts with nothing chosen.
    combo->setCurrentIndex(-1);
    return combo;
}


// A whole number above 0 and nothing else (blanks around allowed).
bool IsPositiveWholeNumber(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    // All blanks or nothing at all; past this test begin and end are both valid positions.
    if (begin == std::string::npos)
        return false;
    // Signs, decimal points and blanks between digits are refused here, so " 12 " passes while
    // "+3" and "1 2" do not.
    for (size_t i = begin; i <= end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    // Digits alone may still be "0" or "00", which are refused here.
    return ReadNumber(text) > 0;
}

// Limits a count to what the record's 16 bits hold. The boxes take five characters, so 70000 can
// be typed: it becomes 65535, where a bare cast would give 4464.
uint16_t PageCount16(int32_t value)
{
    if (value < 0)
        return 0;
    return value > 0xFFFF ? uint16_t(0xFFFF) : uint16_t(value);
}


}  // namespace

CTXRepaginatePage::CTXRepaginatePage(bool update) : CTXWizPage(kIddTxRepaginate)
{
    SetUpdate(update);
}

CTXRepaginatePage::~CTXRepaginatePage() = default;

bool CTXRepaginatePage::CreateControls()
{
    m_setFirstPage = new QCheckBox(QStringLiteral("Set the first page nu&mber to"));
    PlaceControl(m_setFirstPage, kIdRepSetFirstPage, 12, 17, 103, 8);
    m_firstPage = new QLineEdit;
    m_firstPage->setMaxLength(6);
    PlaceControl(m_firstPage, kIdRepFirstPage, 117, 16, 25, 12);
    m_reformat = new QCheckBox(QStringLiteral("R&eformat to "));
    PlaceControl(m_reformat, kIdRepReformat, 12, 33, 55, 8);
    m_lines = DropDownList(kRepMinLines, kRepMaxLines);
    // The template's height is the open list's; the box is one line high.
    PlaceControl(m_lines, kIdRepLines, 68, 31, 33, 12);
    m_linesLabel = MakeStatic("lines per page");
    PlaceControl(m_linesLabel, kIdRepLinesLabel, 106, 34, 50, 8);
    m_rewrap = new QCheckBox(QStringLiteral("&and"));
    PlaceControl(m_rewrap, kIdRepRewrap, 31, 50, 28, 8);
    m_chars = DropDownList(kMinChars, kMaxChars);
    PlaceControl(m_chars, kIdRepChars, 68, 48, 33, 12);
    m_charsLabel = MakeStatic("characters per line");
    PlaceControl(m_charsLabel, kIdRepCharsLabel, 106, 50, 59, 8);
    m_newYork = new CMultiLineCheckBox(QStringLiteral("Insert New &York style numbered header line as a blank line 1 on each page"));
    PlaceControl(m_newYork, kIdRepNewYork, 12, 68, 252, 19);
    m_preserve = new QCheckBox(QStringLiteral("P&reserve"));
    PlaceControl(m_preserve, kIdRepPreserve, 12, 86, 44, 10);
    m_preserveFirst = new QRadioButton(QStringLiteral("t&he first"));
    PlaceControl(m_preserveFirst, kIdRepPreserveFirst, 31, 100, 38, 8);
    m_preserveUnnumbered = new QRadioButton(QStringLiteral("all non page-n&umbered pages"));
    PlaceControl(m_preserveUnnumbered, kIdRepPreserveUnnumbered, 31, 113, 109, 8);
    // The group makes the two buttons exclude each other whatever other radio buttons the page may
    // hold; the page is its parent and deletes it.
    auto* group = new QButtonGroup(this);
    group->addButton(m_preserveFirst);
    group->addButton(m_preserveUnnumbered);
    m_startIgnore = new QLineEdit;
    m_startIgnore->setMaxLength(5);
    PlaceControl(m_startIgnore, kIdRepStartIgnore, 71, 98, 19, 12);
    m_andLast = MakeStatic("and la&st");
    PlaceControl(m_andLast, kIdRepAndLast, 93, 100, 26, 8);
    m_endIgnore = new QLineEdit;
    m_endIgnore->setMaxLength(5);
    PlaceControl(m_endIgnore, kIdRepEndIgnore, 122, 98, 19, 12);
    // With the buddy set, the label's Alt+S shortcut moves the focus to the box for the last
    // pages.
    m_andLast->setBuddy(m_endIgnore);
    m_pagesLabel = MakeStatic("pages");
    PlaceControl(m_pagesLabel, kIdRepPagesLabel, 145, 100, 20, 8);

    FitTextsToTheirContent(this);

    // The clicked signal comes from the user's action and not from setChecked, so code that sets
    // these boxes has to call the rules itself, as InitPage does.
    connect(m_reformat, &QCheckBox::clicked, this, [this] { ApplyReformatRule(); });
    connect(m_rewrap, &QCheckBox::clicked, this, [this] { ApplyRewrapRule(); });
    connect(m_setFirstPage, &QCheckBox::clicked, this, [this] { ApplyFirstPageRule(); });
    connect(m_preserve, &QCheckBox::clicked, this, [this] { ApplyPreserveRule(); });
    connect(m_preserveFirst, &QRadioButton::clicked, this, [this] { OnPreserveFirstClicked(); });
    connect(m_preserveUnnumbered, &QRadioButton::clicked, this, [this] { OnPreserveUnnumberedClicked(); });
    return true;
}

// Changes the enabled state alone: the texts stay in the disabled boxes, and OnNext still reads
// and stores them.
void CTXRepaginatePage::EnablePageCounts(bool enabled)
{
    // The casts give the braced list one element type, which cannot be deduced from line edits
    // mixed with labels.
    for (QWidget* w : {static_cast<QWidget*>(m_startIgnore), static_cast<QWidget*>(m_andLast),
                       static_cast<QWidget*>(m_endIgnore), static_cast<QWidget*>(m_pagesLabel)})
        w->setEnabled(enabled);
}

void CTXRepaginatePage::ApplyReformatRule()
{
    const bool r = m_reformat->isChecked();
    // With reformatting off, the length found on entry returns to both the wizard and the list. If
    // the wizard held 25 and the stored setting is 28, the field ends at 25 again. m_nSavedLines
    // has to be set before this runs.
    if (!r) {
        if (CTXImportWizard* wizard = WizardOf(*this))
            wizard->m_nLinesPerPage = m_nSavedLines;
        SelectItemWithPrefix(m_lines, std::to_string(m_nSavedLines));
    }
    m_lines->setEnabled(r);
    m_linesLabel->setEnabled(r);
    m_rewrap->setEnabled(r);
    // The characters box needs both ticks, as rewrapping is a part of reformatting.
    m_chars->setEnabled(r && m_rewrap->isChecked());
    m_charsLabel->setEnabled(r && m_rewrap->isChecked());
    // Preserving pages is offered when something changes the pages: a new length or the New York
    // line. Each level below depends on the one above: the box, then its two buttons, then the
    // page counts.
    const bool p = r || m_newYork->isChecked();
    m_preserve->setEnabled(p);
    const bool q = p && m_preserve->isChecked();
    m_preserveFirst->setEnabled(q);
    m_preserveUnnumbered->setEnabled(q);
    EnablePageCounts(q && m_preserveFirst->isChecked());
}

void CTXRepaginatePage::ApplyRewrapRule()
{
    m_chars->setEnabled(m_rewrap->isChecked());
    m_charsLabel->setEnabled(m_rewrap->isChecked());
}

void CTXRepaginatePage::ApplyFirstPageRule()
{
    m_firstPage->setEnabled(m_setFirstPage->isChecked());
}

void CTXRepaginatePage::ApplyPreserveRule()
{
    // The same condition as in ApplyReformatRule, which reaches these controls by the other route;
    // the two have to stay in step.
    const bool q = m_preserve->isChecked() && (m_newYork->isChecked() || m_reformat->isChecked());
    m_preserveFirst->setEnabled(q);
    m_preserveUnnumbered->setEnabled(q);
    EnablePageCounts(q && m_preserveFirst->isChecked());
}

void CTXRepaginatePage::OnPreserveFirstClicked()
{
    EnablePageCounts(m_preserveFirst->isChecked());
}

void CTXRepaginatePage::OnPreserveUnnumberedClicked()
{
    // The two buttons exclude each other, so choosing this one means that the page counts no
    // longer apply.
    EnablePageCounts(!m_preserveUnnumbered->isChecked());
}

bool CTXRepaginatePage::InitPage()
{
    CTXWizPage::InitPage();
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return false;
    // Saved before GetInt below overwrites the wizard's field with the stored setting;
    // ApplyReformatRule falls back on this value.
    m_nSavedLines = wizard->m_nLinesPerPage;

    bool on = false;
    GetBool("Repaginate", on, false);
    m_reformat->setChecked(on);
    GetInt("RepaginateLines", wizard->m_nLinesPerPage, m_nSavedLines);
    SelectItemWithPrefix(m_lines, std::to_string(wizard->m_nLinesPerPage));
    // Has to follow the reading of both the box and the length: with the box off, it undoes the
    // length just loaded.
    ApplyReformatRule();

    GetBool("Rewrap", on, false);
    m_rewrap->setChecked(on);
    int32_t chars = 60;
    GetInt("RewrapChars", chars, 60);
    SelectItemWithPrefix(m_chars, std::to_string(chars));
    m_firstPage->setMaxLength(6);
    ApplyRewrapRule();

    if (wizard->m_nNewYorkHeader != 0)
        m_newYork->setText(QString::fromLatin1(kRepInsertNewYork));
    // The key holds the New York box under either of its wordings, and OnNext writes the same box
    // back to it.
    GetBool("DiscardLineOne", on, false);
    m_newYork->setChecked(on);
    ApplyFirstPageRule();

    int32_t mode = 0;
    GetInt("PreserveMode", mode, 0);
    // Mode 0 leaves Preserve unticked but still chooses a button, so one is already set when the
    // user ticks the box. Modes 1 and 2 are the values OnNext stores; another number changes
    // nothing here.
    if (mode == 0) {
        m_preserveUnnumbered->setChecked(true);
    } else if (mode == 1) {
        m_preserve->setChecked(true);
        m_preserveFirst->setChecked(true);
    } else if (mode == 2) {
        m_preserve->setChecked(true);
        m_preserveUnnumbered->setChecked(true);
    }

    std::string text;
    // The default "0" is no valid count: if the user preserves the first and last pages, OnNext
    // insists on a number above 0 in both boxes.
    GetString("StartIgnore", text, "0", kIgnoreChars);
    SetItemText(*this, kIdRepStartIgnore, text);
    GetString("EndIgnore", text, "0", kIgnoreChars);
    SetItemText(*this, kIdRepEndIgnore, text);
    m_startIgnore->setMaxLength(5);
    m_endIgnore->setMaxLength(5);
    // Runs after the boxes and buttons are set, because it derives the enabled state from all of
    // them.
    ApplyPreserveRule();
    m_lines->setFocus(Qt::OtherFocusReason);
    return true;
}

bool CTXRepaginatePage::OnNextEntry()
{
    // The wording follows the same test OnNext uses to decide between adding and removing a line.
    if (CTXImportWizard* wizard = WizardOf(*this))
        m_newYork->setText(QString::fromLatin1(wizard->m_nNewYorkHeader != 0 ? kRepInsertNewYork : kRepDiscardNewYork));
    return true;
}

// Works in a fixed order: check the input, build the record, save the settings, then repaginate.
// Each early return keeps the wizard's record as it was.
bool CTXRepaginatePage::OnNext()
{
    CTXImportWizard* wizard = WizardOf(*this);
    if (wizard == nullptr)
        return false;
    const bool reformat = m_reformat->isChecked();
    const bool newYork = m_newYork->isChecked();
    const bool setFirst = m_setFirstPage->isChecked();
    // Rewrapping and preserving do not count as choices of their own, since they act along with
    // one of these three.
    if (!reformat && !setFirst && !newYork) {
        Inform(kRepNoOptions, kMbIconAsterisk);
        return false;
    }
    // Checked whether or not reformatting is on, because this number is written to the settings in
    // both cases.
    const int32_t lines = ReadNumber(ItemText(*this, kIdRepLines));
    if (lines < kRepMinLines || lines > kRepMaxLines) {
        Inform(kRepBadLines);
        m_lines->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Checked even when rewrapping is off: the number is stored either way.
    const int32_t chars = ReadNumber(ItemText(*this, kIdRepChars));
    if (chars < kMinChars || chars > kMaxChars) {
        Inform(kRepBadChars);
        m_chars->setFocus(Qt::OtherFocusReason);
        return false;
    }

    // Without reformatting the page keeps the layout's length, apart from the one line the New
    // York option adds or removes below.
    int32_t target = reformat ? lines : wizard->m_nLinesPerPage;
    if (newYork && !reformat) {
        const bool insert = wizard->m_nNewYorkHeader != 0;
        const int32_t from = wizard->m_nLinesPerPage;
        // From 25 lines, inserting gives 26 and discarding gives 24. The user has to confirm this;
        // with reformatting on, the chosen length stands and nothing is asked.
        target = insert ? from + 1 : from - 1;
        const std::string question = FillNumbers(insert ? kRepLengthen : kRepShorten, from, target);
        if (Ask(question, kMbOkCancel | kMbIconAsterisk) != kIdOk)
            return false;
    }
    // The repaginator takes the page length in one byte: a length typed on
    // the layout page beyond it would wrap round.
    if (target < 1 || target > 255) {
        Inform(kRepBadLines);
        m_lines->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (setFirst && ReadNumber(ItemText(*this, kIdRepFirstPage)) == 0) {
        Inform(kRepNonZeroStart);
        m_firstPage->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Read once, as the same texts are checked, turned into counts and saved the way they were
    // typed.
    const std::string startText = ItemText(*this, kIdRepStartIgnore);
    const std::string endText = ItemText(*this, kIdRepEndIgnore);
    // The counts matter in this mode alone, so in the others an empty or odd text does not hold
    // the user up.
    if (m_preserve->isChecked() && m_preserveFirst->isChecked()) {
        if (!IsPositiveWholeNumber(startText)) {
            Inform(kRepBadStartPages);
            m_startIgnore->setFocus(Qt::OtherFocusReason);
            return false;
        }
        if (!IsPositiveWholeNumber(endText)) {
            Inform(kRepBadEndPages);
            m_endIgnore->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }

    // Works on a copy: fields not set below keep their values, and a failed save leaves the
    // wizard's own record unchanged.
    STXRepaginateParams record = wizard->m_repaginate;
    record.bReformat = reformat ? 1 : 0;
    // The cast loses nothing, because target was checked to lie between 1 and 255.
    record.nTargetLinesPerPage = static_cast<uint8_t>(target);
    // A ticked rewrap box counts only together with reformatting; otherwise 0 goes into the record
    // and, below, into the settings.
    record.bRewrap = reformat && m_rewrap->isChecked() ? 1 : 0;
    record.nCharsPerLine = chars;
    // 0 keeps no pages, 1 the first and last ones by count, 2 the pages without numbers. InitPage
    // reads the same three codes.
    record.nPreserveMode = !m_preserve->isChecked() ? 0 : m_preserveFirst->isChecked() ? 1 : 2;
    record.nFirstPagesKept = PageCount16(ReadNumber(startText));
    record.nLastPagesKept = PageCount16(ReadNumber(endText));
    record.bSetFirstPage = setFirst ? 1 : 0;
    record.nFirstPage = setFirst ? ReadNumber(ItemText(*this, kIdRepFirstPage)) : 0;
    record.bNewYorkHeader = newYork ? 1 : 0;

    // The choices are stored together or not at all; a failed save keeps
    // the page and repaginates nothing.
    {
        SettingsBatch batch;
        // The chain stops at the first write that fails, and Commit is then never reached. The
        // first page number is not among the stored choices.
        const bool written = WriteInt("Repaginate", record.bReformat) && WriteInt("RepaginateLines", lines) &&
                             WriteInt("Rewrap", record.bRewrap) && WriteInt("RewrapChars", chars) &&
                             WriteInt("PreserveMode", record.nPreserveMode) &&
                             WriteString("StartIgnore", startText) && WriteString("EndIgnore", endText) &&
                             WriteInt("DiscardLineOne", record.bNewYorkHeader);
        if (!written || !batch.Commit()) {
            Inform(kTxtSettingsNotSaved);
            return false;
        }
    }
    // Set before the call, since Repaginate takes its parameters from this field. If that run
    // fails, the page stays but the settings remain saved.
    wizard->m_repaginate = record;
    return wizard->Repaginate();
}

bool CTXRepaginatePage::OnBackTo()
{
    // Drops what an earlier OnNext produced; the next one creates a new transcript. Without a
    // wizard there is nothing to delete, and the step is still allowed.
    if (CTXImportWizard* wizard = WizardOf(*this))
        DeleteWorkingTranscript(*wizard, wizard->m_strRepaginatedPath);
    return true;
}

bool CTXRepaginatePage::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportRepaginateUpdateHelpTopic : kImportRepaginateHelpTopic);
    return true;
}
