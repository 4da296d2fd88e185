/*
 * Builds the tabs of the print setup dialog and the small edit and list controls they share. A
 * page copies the setup's fields into members when constructed, creates its controls once in
 * EnsureInitialised, and moves values between members and controls in DoDataExchange; the setup
 * itself is written in Store. Controls registered with WatchControl mark the page and the sheet as
 * changed, except while m_filling says that the code itself is filling them. Because callbacks are
 * muted then too, each fill ends by bringing dependent controls up to date itself. Transcript-only
 * fields need a CTxPS; with another setup the pages show defaults and Store leaves those fields
 * out.
 */
#include "print/ui/pagesetuppages.h"

#include "adapters/ui/modal.h"
#include "print/ui/pagesetuppages_p.h"
#include "print/ui/pagesetupsheet.h"
#include "print/ui/previewhandler.h"
#include "print/ui/wipagesetuppages.h"
#include "shellbase/helpers.h"
#include "transcript/themes/printsetup.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace pagesetup_detail;

// ---- shared controls ----------------------------------------------------------------

CFilteredEdit::CFilteredEdit(std::string allowed, QWidget* parent) : QLineEdit(parent), m_allowed(std::move(allowed))
{
}

// Filters typed printable text only. Keys whose text is empty or a control character, such as
// Backspace, the arrows or a paste shortcut, go straight to QLineEdit, so pasted text isn't
// checked here and the code reading the field has to cope with other characters.
void CFilteredEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        // One refused character drops the whole key text. The range test must come before the
        // cast: U+0131 cut to a char would be 0x31, the digit 1, and would pass.
        for (QChar ch : text)
            if (ch.unicode() > 0x7F || m_allowed.find(static_cast<char>(ch.unicode())) == std::string::npos) {
                // Accepting the event keeps the refused key from travelling on to the parent
                // widget.
                event->accept();
                return;
            }
    }
    QLineEdit::keyPressEvent(event);
}

// Reads the digits and skips everything else, so "1a2" gives 12 and an empty field gives 0. There
// is no sign: the result is 0 or more.
int32_t CDigitEdit::Value() const
{
    int64_t value = 0;
    for (QChar ch : text()) {
        if (ch < '0' || ch > '9')
            continue;
        // Capping at every digit keeps the next multiplication far inside 64 bits, however long
        // the text is.
        value = std::min<int64_t>(value * 10 + (ch.unicode() - '0'), INT32_MAX);
    }
    return static_cast<int32_t>(value);
}

void CDigitEdit::SetValue(int32_t value)
{
    setText(QString::number(value));
}

CFontCombo::CFontCombo(QWidget* parent) : QComboBox(parent)
{
    for (const std::string& face : GetPrintFontNames())
        addItem(ToQString(face));
}

// A face that isn't in the list leaves nothing selected. ReadFont then doesn't touch its argument,
// so a setup naming a font absent here keeps that name when the page is saved.
void CFontCombo::SelectFont(const std::string& face)
{
    setCurrentIndex(findText(ToQString(face), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CFontCombo::ReadFont(std::string& face) const
{
    if (currentIndex() >= 0)
        face = FromQString(currentText());
}

CPitchCombo::CPitchCombo(bool withAuto, QWidget* parent) : QComboBox(parent)
{
    // "Auto" has to stay first: SetPitch picks entry 0 for pitch 0, and Pitch reads this text,
    // which isn't a number, back as 0.
    if (withAuto)
        addItem(QStringLiteral("Auto"));
    for (int size = 10; size <= 16; ++size)
        addItem(QString::number(size));
}

CPitchCombo::CPitchCombo(const std::vector<std::string>& entries, QWidget* parent) : QComboBox(parent)
{
    for (const std::string& entry : entries)
        addItem(ToQString(entry));
}

// Pitch 0 selects the first entry, which is "Auto" in lists that have it; an empty list gets no
// selection. Other pitches are found by their text, so the position in the list doesn't matter.
void CPitchCombo::SetPitch(int32_t pitch)
{
    if (pitch == 0) {
        setCurrentIndex(count() > 0 ? 0 : -1);
        return;
    }
    setCurrentIndex(findText(QString::number(pitch), Qt::MatchExactly));
}

// Works on the shown text rather than the index, which lets lists with different size ranges share
// it. Text that isn't a number gives 0.
int32_t CPitchCombo::Pitch() const
{
    bool ok = false;
    const int value = currentText().toInt(&ok);
    return ok ? value : 0;
}

CWiPitchCombo::CWiPitchCombo(QWidget* parent) : CPitchCombo({"6", "7", "8", "9", "10", "11", "12"}, parent)
{
}

// The order of the entries is the stored position code plus one: "<None>" is -1, "Top Left" 0 and
// "Bottom Right" 5. Reordering them would change the meaning of saved setups.
CStdAlignCombo::CStdAlignCombo(QWidget* parent) : QComboBox(parent)
{
    for (const char* entry :
         {"<None>", "Top Left", "Top Center", "Top Right", "Bottom Left", "Bottom Center", "Bottom Right"})
        addItem(QString::fromUtf8(entry));
}

void CStdAlignCombo::SetPosition(int32_t position)
{
    SelectIndex(this, position + 1);
}

// With nothing selected the caller's value stays as it was, so an unknown stored position isn't
// overwritten.
void CStdAlignCombo::ReadPosition(int32_t& position) const
{
    if (currentIndex() >= 0)
        position = currentIndex() - 1;
}

// Turns thousandths of an inch into the shortest decimal text: 1250 becomes "1250", "1.250" and
// then "1.25"; 500 is padded to "0500" and becomes "0.5".
std::string FormatMargin(int32_t thousandths)
{
    const bool negative = thousandths < 0;
    // Widened before the sign is changed, since the negation of the smallest 32-bit value doesn't
    // fit 32 bits.
    const int64_t magnitude = negative ? -static_cast<int64_t>(thousandths) : thousandths;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.4lld", static_cast<long long>(magnitude));
    std::string text = digits;
    // The point goes after the first digit, as the margins were always shown.
    text.insert(1, ".");
    // Zeros go first and the point after them: 1000 passes through "1.000" and "1." to "1", and 0
    // ends as "0". The point stops the first loop, so zeros before it are kept.
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return negative ? "-" + text : text;
}

// Reads inches as thousandths, between 0 and 3000. Characters other than digits and the first
// point are skipped, so a minus sign has no effect and empty text gives 0. Digits after the third
// decimal are cut, not rounded: "1.2567" gives 1256.
int32_t ParseMargin(const std::string& text)
{
    constexpr int32_t kMax = 3000;
    const std::string cut = text.substr(0, 19);
    int64_t inches = 0;
    int32_t fraction = 0;
    int fractionDigits = 0;
    bool afterPoint = false;
    for (char ch : cut) {
        if (ch == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            continue;
        if (!afterPoint) {
            // The cap keeps long digit strings from overflowing; a value this large ends at the
            // upper limit anyway, so nothing is lost.
            inches = std::min<int64_t>(inches * 10 + (ch - '0'), kMax);
        } else if (fractionDigits < 3) {
            fraction = fraction * 10 + (ch - '0');
            ++fractionDigits;
        }
    }
    // Fills the fraction up to three places so that it counts thousandths: ".5" goes from 5
    // through 50 to 500.
    while (fractionDigits < 3) {
        fraction *= 10;
        ++fractionDigits;
    }
    // The limit applies to the sum: "2.75" gives 2750, while "5" gives 5000 and is cut to 3000.
    return static_cast<int32_t>(std::min<int64_t>(inches * 1000 + fraction, kMax));
}

// ---- the page base -----------------------------------------------------------------

CTxSetupPage::CTxSetupPage(CBasePS* setup, CTxPageSetupSheet* sheet, int templateId, std::string title,
                           uint32_t helpTopic, std::string helpAnchor)
    : m_sheet(sheet),
      m_helpAnchor(std::move(helpAnchor)),
      m_setup(setup),
      m_templateId(templateId),
      m_title(std::move(title)),
      m_nHelpTopic(helpTopic)
{
}

CTxSetupPage::~CTxSetupPage() = default;

// Null when there is no setup or when it isn't a transcript setup. Callers must test the result
// before they use transcript fields.
CTxPS* CTxSetupPage::TxSetup() const
{
    return dynamic_cast<CTxPS*>(m_setup);
}

bool CTxSetupPage::IsCondensedSetup() const
{
    return m_setup != nullptr && m_setup->nCondensed != 0;
}

namespace {

// Whether the text marks a mnemonic: an '&' before anything but another '&'.
bool HasMnemonic(const QString& text)
{
    // Stops one short of the end because a mark needs a character after it; a trailing '&' is no
    // mnemonic.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return true;
        // Steps over the second half of "&&", which would otherwise be taken as the start of a
        // mark of its own.
        ++i;
    }
    return false;
}

// Drops an '&' and keeps the character after it, whatever it is: "&Font" becomes "Font" and "A &&
// B" becomes "A & B". An '&' at the very end stays.
QString WithoutMnemonic(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// Accepts null because layout items that hold a spacer or a nested layout have no widget.
bool TakesFocus(const QWidget* widget)
{
    return widget != nullptr && widget->focusPolicy() != Qt::NoFocus;
}

// The control laid out after the label (the next cell of its grid row, the
// next item of a box), searched in the layout and its nested layouts.
QWidget* ControlAfter(QLayout* layout, const QLabel* label)
{
    // The recursion below hands in null for items that aren't layouts, so this test also ends
    // those branches.
    if (layout == nullptr)
        return nullptr;
    const int index = layout->indexOf(label);
    if (index >= 0) {
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // The label's column span is added, so for a label over two columns the cell after
            // both is looked at. Past the last column the grid returns null.
            QLayoutItem* next = grid->itemAtPosition(row, column + columns);
            return next != nullptr && TakesFocus(next->widget()) ? next->widget() : nullptr;
        }
        QLayoutItem* next = layout->itemAt(index + 1);
        // Once the label is found the search ends here, even when its neighbour can't take the
        // focus; a control further away is not its buddy.
        return next != nullptr && TakesFocus(next->widget()) ? next->widget() : nullptr;
    }
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* found = ControlAfter(layout->itemAt(i)->layout(), label))
            return found;
    return nullptr;
}

}  // namespace

void BuddyMnemonicLabels(QWidget& page)
{
    // A label shows its '&' literally unless it has a buddy: give it the
    // control beside it, or drop the mark where there is none.
    for (QLabel* label : page.findChildren<QLabel*>()) {
        // Left alone are labels that already have a buddy, as QFormLayout gives to rows added with
        // a text, and rich text, where '&' belongs to the markup.
        if (label->buddy() != nullptr || label->textFormat() == Qt::RichText || !HasMnemonic(label->text()))
            continue;
        QWidget* parent = label->parentWidget();
        // The search starts at the layout of the label's own parent, such as its group box, so a
        // label is never tied to a control of another group.
        if (QWidget* control = parent != nullptr ? ControlAfter(parent->layout(), label) : nullptr)
            label->setBuddy(control);
        else
            label->setText(WithoutMnemonic(label->text()));
    }
}

// Builds and fills the page on the first call and does nothing later. Controls don't exist before
// this, so code that may run earlier has to ask IsInitialised first, as
// CCondensedPage::OnAnnotationPageChanged does.
void CTxSetupPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    // Set before the work starts, so that a call coming back in while the controls are being made
    // can't build them twice.
    m_initialised = true;
    m_filling = true;
    OnInitDialog();
    // Needs the finished layouts to find each label's neighbour, so it follows OnInitDialog.
    BuddyMnemonicLabels(*this);
    DoDataExchange(false);
    m_filling = false;
}

// Saving returns what the page's checks say, and false means a value was refused. Loading always
// returns true.
bool CTxSetupPage::UpdateData(bool save)
{
    if (save)
        return DoDataExchange(true);
    // The earlier state is restored rather than cleared, so that a reload in the middle of a
    // longer fill doesn't switch change tracking back on too soon.
    const bool filling = m_filling;
    m_filling = true;
    DoDataExchange(false);
    m_filling = filling;
    return true;
}

// Connects the change signal that suits the control's kind; null and other kinds of widget are
// ignored. The optional callback runs after the page has been marked.
void CTxSetupPage::WatchControl(QWidget* control, std::function<void()> onChange)
{
    auto changed = [this, onChange] {
        // Skips the callback as well as the mark. Whatever a callback keeps in step must therefore
        // be called directly at the end of a fill.
        if (m_filling)
            return;
        MarkModified();
        if (onChange)
            onChange();
    };
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::toggled, this, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
        // Typing into an editable list changes its text without changing its index, so the index
        // signal alone would miss it.
        if (combo->isEditable())
            connect(combo, &QComboBox::editTextChanged, this, changed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, changed);
}

void CTxSetupPage::MarkModified()
{
    // A page without a sheet still records its own change; OnApply, OnOK and OnCancel, by
    // contrast, use the sheet without a test and need one.
    if (m_sheet != nullptr) {
        m_sheet->ClearNotified();
        m_sheet->MarkDirty();
    }
    m_modified = true;
    SetModifiedState(true);
}

// Clears both the flag OnApply goes by and the state behind the Apply button; they have to be
// reset together.
void CTxSetupPage::ResetModified()
{
    m_modified = false;
    SetModifiedState(false);
}

void CTxSetupPage::SetModifiedState(bool modified)
{
    m_modifiedState = modified;
    // Called after the state has been stored, so that the sheet can see the new value when it
    // updates its button.
    if (m_sheet != nullptr)
        m_sheet->UpdateApplyButton();
}

// A changed page first asks the sheet whether the change may go ahead, has the changed pages
// collected, and at the end reports itself as applied. An unchanged page skips those steps and
// returns true, closing the sheet if OK was pressed. False means that the change was refused or
// that the sheet didn't accept it.
bool CTxSetupPage::OnApply()
{
    if (m_modified) {
        if (!m_sheet->NotifyImminentChange()) {
            // A refusal is handled like Cancel: the sheet is closed without applying and the
            // caller is told to stop.
            OnCancel();
            return false;
        }
        m_sheet->CollectModifiedPages();
    }
    const bool result = true;
    // Closing comes after the collecting, which may still need the controls' values, and before
    // the sheet is told that the page was applied.
    if (m_okPressed)
        OnOK();
    bool applied = true;
    if (m_modified)
        applied = m_sheet->PageApplied(m_pageIndex, result);
    return result && applied;
}

// Asks the sheet again, even though OnApply may just have done so, because this can also run for
// an unchanged page. A refusal turns OK into Cancel.
void CTxSetupPage::OnOK()
{
    if (!m_sheet->NotifyImminentChange()) {
        OnCancel();
        return;
    }
    if (m_sheet->isVisible())
        m_sheet->hide();
}

void CTxSetupPage::OnCancel()
{
    m_sheet->ApplyOrClose(false);
    m_sheet->hide();
}

void CTxSetupPage::OnHelp()
{
    ShowHelpTopic(m_nHelpTopic);
}

// Always returns false, so that a DoDataExchange can report a bad value and leave in one
// statement.
bool CTxSetupPage::RefuseValue(QWidget* control, const std::string& message)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(message, kMbOk | kMbIconExclamation, this);
    RunModal(*box);
    // Set after the modal box has closed, because the box holds the focus while it is open.
    if (control != nullptr)
        control->setFocus();
    return false;
}

// ---- page layout ----------------------------------------------------------------

const CPageSetupPage::Preset CPageSetupPage::kPresets[4] = {
    {"Bound on left edge", 1250, 500, 750, 500},
    {"Bound on top edge", 1000, 1000, 750, 500},
    {"Stapled", 1250, 750, 750, 500},
    {"FAX", 500, 500, 500, 500},
};

// The setup must not be null here: its fields are read at once, although the base class itself
// would accept null. The print type decides the template number and, later, which groups are
// shown.
CPageSetupPage::CPageSetupPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType, bool alternateForm)
    : CTxSetupPage(setup, sheet, printType == 6 ? 1559 : printType == 7 ? 1560 : 1548, "Page", kHelpTopic,
                   "/Print_Page_Setup.htm#Page"),
      m_left(setup->nLeftMargin),
      m_right(setup->nRightMargin),
      m_top(setup->nTopMargin),
      m_bottom(setup->nBottomMargin),
      m_hdrFtrFont(setup->szHdrFtrFont),
      m_hdrFtrPitch(setup->nHdrFtrPitch),
      m_hdrFtrBold(setup->nHdrFtrBold),
      m_hdrOnCondensed(setup->nHdrOnCondensedPgs),
      m_noCoverPrint(setup->nNoCoverPagePrint),
      m_blankAfterCover(setup->nBlankDuplexAfterCover),
      m_printType(printType),
      m_alternateForm(alternateForm)
{
}

void CPageSetupPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    QGroupBox* margins = MakeGroup(this, 0, "Margins (inches)");
    auto* grid = new QGridLayout(margins);
    auto* settings = MakeList(margins, kIdSettings, {});
    // The list index doubles as the index into kPresets for MatchPreset and OnPresetChosen, so the
    // presets come first and in table order, with "Custom" behind them.
    for (const Preset& preset : kPresets)
        settings->addItem(QString::fromUtf8(preset.name));
    settings->addItem(QStringLiteral("Custom"));
    grid->addWidget(new QLabel(QStringLiteral("&Settings:"), margins), 0, 0);
    grid->addWidget(settings, 0, 1, 1, 3);
    const std::pair<int, const char*> edits[] = {
        {kIdLeft, "&Left:"}, {kIdRight, "&Right:"}, {kIdTop, "&Top:"}, {kIdBottom, "&Bottom:"}};
    // Two label and edit pairs share a row, each pair taking two columns: left and right go in row
    // 1, top and bottom in row 2. At column 4 the next row begins.
    int row = 1;
    int column = 0;
    for (const auto& [id, label] : edits) {
        auto* edit = Make<CFloatEdit>(margins, id);
        grid->addWidget(new QLabel(QString::fromUtf8(label), margins), row, column);
        grid->addWidget(edit, row, column + 1);
        // Runs at each change of the text, so the list follows the typing; the line below matches
        // once more when editing ends.
        WatchControl(edit, [this] { MatchPreset(); });
        connect(edit, &QLineEdit::editingFinished, this, [this] { MatchPreset(); });
        column += 2;
        if (column == 4) {
            column = 0;
            ++row;
        }
    }
    // activated comes only from a choice by the user. MatchPreset's own setCurrentIndex therefore
    // doesn't land in OnPresetChosen and can't rewrite the margins while they are being typed.
    connect(settings, &QComboBox::activated, this, [this](int index) { OnPresetChosen(index); });
    page->addWidget(margins);

    QGroupBox* hdrFtr = MakeGroup(this, kIdHdrFtrGroup, "Header and footer");
    auto* hdrLayout = new QFormLayout(hdrFtr);
    auto* font = Make<CFontCombo>(hdrFtr, kIdHdrFtrFont);
    auto* size = new CPitchCombo(false, hdrFtr);
    SetControlId(size, kIdHdrFtrSize);
    hdrLayout->addRow(QStringLiteral("&Font:"), font);
    hdrLayout->addRow(QStringLiteral("Si&ze:"), size);
    auto* bold = MakeCheck(hdrFtr, kIdHdrFtrBold, "B&old");
    auto* onCondensed = MakeCheck(hdrFtr, kIdHdrOnCondensed, "Print on each &condensed page");
    hdrLayout->addRow(bold);
    hdrLayout->addRow(onCondensed);
    // Disabled but still filled and saved, so a full-size setup keeps its stored value.
    onCondensed->setEnabled(IsCondensedSetup());
    for (QWidget* control : std::initializer_list<QWidget*>{font, size, bold, onCondensed})
        WatchControl(control);
    page->addWidget(hdrFtr);

    QGroupBox* cover = MakeGroup(this, kIdCoverGroup, "Cover page");
    auto* coverLayout = new QVBoxLayout(cover);
    auto* print = MakeCheck(cover, kIdCoverPrint, "&Print");
    auto* blank = MakeCheck(cover, kIdBlankAfterCover, "Blank page after, if &duplex");
    coverLayout->addWidget(print);
    coverLayout->addWidget(blank);
    WatchControl(print, [this] { UpdateCoverControls(); });
    WatchControl(blank);
    page->addWidget(cover);
    page->addStretch(1);

    // The word index as the front end opens it has neither group.
    const bool shortWordIndex = m_alternateForm && m_printType == 3;
    // Hidden groups keep their controls. DoDataExchange goes on reading and filling them, and
    // their stored values pass through unchanged.
    hdrFtr->setVisible(!(m_sheet->HideHeaderFooterGroup() || shortWordIndex));
    cover->setVisible(!(m_sheet->HideCoverPageGroup() || shortWordIndex));
}

// Selects the preset whose four margins equal the edits, else "Custom". Parsed values are
// compared, not texts, so "0.5" and ".500" count as the same; 0.5 in all four edits gives "FAX".
void CPageSetupPage::MatchPreset()
{
    auto* settings = Control<QComboBox>(kIdSettings);
    if (settings == nullptr)
        return;
    const int32_t left = ParseMargin(FromQString(Control<QLineEdit>(kIdLeft)->text()));
    const int32_t right = ParseMargin(FromQString(Control<QLineEdit>(kIdRight)->text()));
    const int32_t top = ParseMargin(FromQString(Control<QLineEdit>(kIdTop)->text()));
    const int32_t bottom = ParseMargin(FromQString(Control<QLineEdit>(kIdBottom)->text()));
    int match = kCustomIndex;
    for (int i = 0; i < 4; ++i) {
        const Preset& preset = kPresets[i];
        if (preset.left == left && preset.top == top && preset.right == right && preset.bottom == bottom) {
            match = i;
            break;
        }
    }
    settings->setCurrentIndex(match);
}

void CPageSetupPage::OnPresetChosen(int index)
{
    // "Custom" at index 4 has no margins of its own, so choosing it leaves the edits alone.
    if (index < 0 || index >= 4)
        return;
    const Preset& preset = kPresets[index];
    // Each setText that changes an edit runs MatchPreset on a half-filled set and may move the
    // list for a moment. The values still come from the chosen preset, since the reference points
    // into the table and not at the list's selection.
    Control<QLineEdit>(kIdLeft)->setText(ToQString(FormatMargin(preset.left)));
    Control<QLineEdit>(kIdTop)->setText(ToQString(FormatMargin(preset.top)));
    Control<QLineEdit>(kIdRight)->setText(ToQString(FormatMargin(preset.right)));
    Control<QLineEdit>(kIdBottom)->setText(ToQString(FormatMargin(preset.bottom)));
    // Settles the list on the final margins, also when the edits already held them and so sent no
    // signal.
    MatchPreset();
}

// The blank page depends on a printed cover. The box is only disabled, so its tick is back in
// force when the cover is switched on again.
void CPageSetupPage::UpdateCoverControls()
{
    Control<QCheckBox>(kIdBlankAfterCover)->setEnabled(Control<QCheckBox>(kIdCoverPrint)->isChecked());
}

// Saving fills the members from the controls, loading does the reverse. Saving can't fail here:
// ParseMargin turns whatever text it gets into a margin in range.
bool CPageSetupPage::DoDataExchange(bool save)
{
    const std::pair<int, int32_t*> margins[] = {
        {kIdLeft, &m_left}, {kIdRight, &m_right}, {kIdTop, &m_top}, {kIdBottom, &m_bottom}};
    auto* font = Control<CFontCombo>(kIdHdrFtrFont);
    auto* size = Control<CPitchCombo>(kIdHdrFtrSize);
    auto* bold = Control<QCheckBox>(kIdHdrFtrBold);
    auto* onCondensed = Control<QCheckBox>(kIdHdrOnCondensed);
    auto* print = Control<QCheckBox>(kIdCoverPrint);
    auto* blank = Control<QCheckBox>(kIdBlankAfterCover);
    if (save) {
        for (const auto& [id, value] : margins)
            *value = ParseMargin(FromQString(Control<QLineEdit>(id)->text()));
        font->ReadFont(m_hdrFtrFont);
        m_hdrFtrPitch = size->Pitch();
        m_hdrFtrBold = Flag(bold);
        m_hdrOnCondensed = Flag(onCondensed);
        // The stored flag means "no cover", the check box means "print", so the value is turned
        // round here and again when loading.
        m_noCoverPrint = print->isChecked() ? 0 : 1;
        m_blankAfterCover = Flag(blank);
        return true;
    }
    for (const auto& [id, value] : margins)
        Control<QLineEdit>(id)->setText(ToQString(FormatMargin(*value)));
    font->SelectFont(m_hdrFtrFont);
    size->SetPitch(m_hdrFtrPitch);
    bold->setChecked(m_hdrFtrBold != 0);
    onCondensed->setChecked(m_hdrOnCondensed != 0);
    print->setChecked(m_noCoverPrint == 0);
    blank->setChecked(m_blankAfterCover != 0);
    // The callbacks are muted during a fill, so the preset list and the blank-page box are brought
    // into line by hand.
    MatchPreset();
    UpdateCoverControls();
    return true;
}

// Writes the members, not the controls, so what was typed reaches the setup only if
// DoDataExchange(true) has run first.
void CPageSetupPage::Store()
{
    m_setup->nLeftMargin = m_left;
    m_setup->nRightMargin = m_right;
    m_setup->nTopMargin = m_top;
    m_setup->nBottomMargin = m_bottom;
    m_setup->szHdrFtrFont = m_hdrFtrFont;
    m_setup->nHdrFtrPitch = m_hdrFtrPitch;
    m_setup->nHdrFtrBold = m_hdrFtrBold;
    m_setup->nHdrOnCondensedPgs = m_hdrOnCondensed;
    m_setup->nNoCoverPagePrint = m_noCoverPrint;
    m_setup->nBlankDuplexAfterCover = m_blankAfterCover;
}

// ---- border --------------------------------------------------------------------

CBorderPage::CBorderPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType)
    : CTxSetupPage(setup, sheet, 1550, "Border", kHelpTopic, "/Print_Page_Setup.htm#Border"),
      m_body(setup->nBorderBody),
      m_cover(setup->nBorderCover),
      m_external(setup->nExternalBorder),
      m_sides{setup->nBorderLeft, setup->nBorderRight, setup->nBorderTop, setup->nBorderBottom},
      m_shadow(setup->nExternalShadow),
      m_internal(setup->nInternalBorder),
      m_printType(printType)
{
}

void CBorderPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    QGroupBox* apply = MakeGroup(this, 0, "Apply to");
    auto* applyLayout = new QHBoxLayout(apply);
    applyLayout->addWidget(MakeCheck(apply, kIdBody, "&Transcript pages"));
    applyLayout->addWidget(MakeCheck(apply, kIdCover, "&Cover page"));
    page->addWidget(apply);

    QGroupBox* external = MakeGroup(this, 0, "External border");
    auto* externalLayout = new QGridLayout(external);
    externalLayout->addWidget(new QLabel(QStringLiteral("&Style:"), external), 0, 0);
    // Here and in the internal list the entry order is the stored value, with 0 as "<None>";
    // UpdateSides relies on that.
    externalLayout->addWidget(MakeList(external, kIdExternal, {"<None>", "Thin", "Single", "Thick", "Double"}), 0, 1,
                              1, 3);
    externalLayout->addWidget(MakeCheck(external, kIdLeft, "&Left"), 1, 0);
    externalLayout->addWidget(MakeCheck(external, kIdRight, "&Right"), 1, 1);
    externalLayout->addWidget(MakeCheck(external, kIdTop, "T&op"), 1, 2);
    externalLayout->addWidget(MakeCheck(external, kIdBottom, "&Bottom"), 1, 3);
    externalLayout->addWidget(MakeCheck(external, kIdShadow, "S&hadow"), 2, 0, 1, 2);
    page->addWidget(external);

    QGroupBox* internal = MakeGroup(this, kIdInternalGroup, "Internal border");
    auto* internalLayout = new QVBoxLayout(internal);
    internalLayout->addWidget(MakeList(internal, kIdInternal, {"<None>", "Thin", "Single", "Thick"}));
    auto* text = new QLabel(ToQString(m_sheet->InternalBorderText()), internal);
    SetControlId(text, kIdInternalText);
    text->setWordWrap(true);
    internalLayout->addWidget(text);
    // An internal border needs several cells on a page: a condensed setup has them, and print type
    // 3, the word index, is let in as well.
    internal->setEnabled(IsCondensedSetup() || m_printType == 3);
    page->addWidget(internal);
    page->addStretch(1);

    // The external list is left out of this loop because it also needs a callback; watching it in
    // both places would mark the page twice.
    for (int id : {kIdBody, kIdCover, kIdLeft, kIdRight, kIdTop, kIdBottom, kIdShadow, kIdInternal})
        WatchControl(FindChildById(this, id));
    WatchControl(Control<QComboBox>(kIdExternal), [this] { UpdateSides(); });
}

// Sides and shadow mean something only with an external border. Entry 0, "<None>", and an empty
// selection both disable them; their ticks stay for when a border is chosen again.
void CBorderPage::UpdateSides()
{
    const bool on = Control<QComboBox>(kIdExternal)->currentIndex() > 0;
    for (int id : {kIdLeft, kIdRight, kIdTop, kIdBottom, kIdShadow})
        FindChildById(this, id)->setEnabled(on);
}

bool CBorderPage::DoDataExchange(bool save)
{
    // The order left, right, top, bottom must match how the constructor fills m_sides and how
    // Store takes it apart.
    const int sideIds[4] = {kIdLeft, kIdRight, kIdTop, kIdBottom};
    if (save) {
        m_body = Flag(Control<QCheckBox>(kIdBody));
        m_cover = Flag(Control<QCheckBox>(kIdCover));
        ReadIndex(Control<QComboBox>(kIdExternal), m_external);
        for (int i = 0; i < 4; ++i)
            m_sides[i] = Flag(Control<QCheckBox>(sideIds[i]));
        m_shadow = Flag(Control<QCheckBox>(kIdShadow));
        ReadIndex(Control<QComboBox>(kIdInternal), m_internal);
        return true;
    }
    Control<QCheckBox>(kIdBody)->setChecked(m_body != 0);
    Control<QCheckBox>(kIdCover)->setChecked(m_cover != 0);
    SelectIndex(Control<QComboBox>(kIdExternal), m_external);
    for (int i = 0; i < 4; ++i)
        Control<QCheckBox>(sideIds[i])->setChecked(m_sides[i] != 0);
    Control<QCheckBox>(kIdShadow)->setChecked(m_shadow != 0);
    SelectIndex(Control<QComboBox>(kIdInternal), m_internal);
    // Needed after the list has been set, since its callback doesn't run during a fill.
    UpdateSides();
    return true;
}

void CBorderPage::Store()
{
    m_setup->nBorderBody = m_body;
    m_setup->nBorderCover = m_cover;
    m_setup->nExternalBorder = m_external;
    m_setup->nBorderLeft = m_sides[0];
    m_setup->nBorderRight = m_sides[1];
    m_setup->nBorderTop = m_sides[2];
    m_setup->nBorderBottom = m_sides[3];
    m_setup->nExternalShadow = m_shadow;
    m_setup->nInternalBorder = m_internal;
}

// ---- text ---------------------------------------------------------------------------

const CFontPage::Bolding CFontPage::kBolding[7] = {
    {"<none>", 3},       {"Questions Only", 0}, {"Letter Q Only", 5},         {"Answers Only", 1},
    {"Letter A Only", 6}, {"Questions And Answers", 4}, {"Letters Q and A", 7},
};

CFontPage::CFontPage(CBasePS* setup, CTxPageSetupSheet* sheet)
    : CTxSetupPage(setup, sheet, 1551, "Text", kHelpTopic),
      m_font(setup->szFullSizedFont),
      m_pitch(setup->nFullSizedPitch),
      m_bold(setup->nFullSizedBold)
{
    // Defaults stand in when the setup isn't a transcript setup, so the page can still be filled.
    // They stay on the page, because Store skips the transcript fields in that case.
    const CTxPS defaults{CHdrFtr()};
    const CTxPS& tx = TxSetup() != nullptr ? *TxSetup() : defaults;
    m_altFont = tx.szAlternateFont;
    m_expandBy = tx.nExpandBy;
    m_noHdrFirst = tx.nNoHdrFirstPage;
    m_marginLineNums = tx.nMarginLineNums;
    m_double = tx.nDoubleSpacing;
    m_fullHeight = tx.nFullPageHeight;
    m_useSpacing = tx.bUseSpacing;
    m_speakerBolding = tx.bSpeakerBolding;
    m_altPitch = tx.nAlternatePitch;
    m_altBold = tx.nAlternateBold;
    m_startAlt = tx.nStartAlternate;
    m_endAlt = tx.nEndAlternate;
    m_textBold = tx.nTextBold;
}

void CFontPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    QGroupBox* main = MakeGroup(this, 0, "Font");
    auto* mainLayout = new QGridLayout(main);
    auto* font = Make<CFontCombo>(main, kIdFont);
    auto* size = new CPitchCombo(true, main);
    SetControlId(size, kIdSize);
    mainLayout->addWidget(new QLabel(QStringLiteral("&Font:"), main), 0, 0);
    mainLayout->addWidget(font, 0, 1);
    mainLayout->addWidget(new QLabel(QStringLiteral("Si&ze:"), main), 0, 2);
    mainLayout->addWidget(size, 0, 3);
    mainLayout->addWidget(MakeCheck(main, kIdBold, "&Bold"), 0, 4);
    mainLayout->addWidget(MakeCheck(main, kIdExpand, "&Expand font by"), 1, 0);
    auto* expand = MakeList(main, kIdExpandList, {});
    // An entry's index is the expansion in quarter points, which is also what the setup stores: 0
    // gives "0 pts", 4 gives "1.00 pt", 5 gives "1.25 pts" and 15 gives "3.75 pts".
    for (int quarter = 0; quarter < 16; ++quarter) {
        std::string entry = std::to_string(quarter / 4);
        if (quarter > 0) {
            static const char* const kFractions[] = {"00", "25", "50", "75"};
            entry += std::string(".") + kFractions[quarter % 4];
        }
        entry += quarter == 4 ? " pt" : " pts";
        expand->addItem(ToQString(entry));
    }
    mainLayout->addWidget(expand, 1, 1);
    mainLayout->addWidget(MakeCheck(main, kIdNoHdrFirst, "No header/footer on first page"), 2, 0, 1, 3);
    mainLayout->addWidget(MakeCheck(main, kIdMarginLineNums, "Line numbers in margin"), 3, 0, 1, 3);
    page->addWidget(main);

    QGroupBox* spacing = MakeGroup(this, 0, "Spacing");
    auto* spacingLayout = new QHBoxLayout(spacing);
    spacingLayout->addWidget(MakeCheck(spacing, kIdSpacing, "&Spacing"));
    auto* twice = MakeRadio(spacing, kIdDouble, "&Double spacing");
    auto* full = MakeRadio(spacing, kIdFullHeight, "Use full page &height");
    // Makes the two choices exclude each other, so at most one of the two spacing fields is saved
    // as set.
    auto* choice = new QButtonGroup(spacing);
    choice->addButton(twice);
    choice->addButton(full);
    spacingLayout->addWidget(twice);
    spacingLayout->addWidget(full);
    page->addWidget(spacing);

    QGroupBox* alternate = MakeGroup(this, 0, "Alternate font");
    auto* altLayout = new QGridLayout(alternate);
    auto* altFont = Make<CFontCombo>(alternate, kIdAltFont);
    auto* altSize = new CPitchCombo(true, alternate);
    SetControlId(altSize, kIdAltSize);
    altLayout->addWidget(new QLabel(QStringLiteral("F&ont:"), alternate), 0, 0);
    altLayout->addWidget(altFont, 0, 1);
    altLayout->addWidget(new QLabel(QStringLiteral("Si&ze:"), alternate), 0, 2);
    altLayout->addWidget(altSize, 0, 3);
    altLayout->addWidget(MakeCheck(alternate, kIdAltBold, "Bo&ld"), 0, 4);
    altLayout->addWidget(new QLabel(QStringLiteral("For the first"), alternate), 1, 0);
    altLayout->addWidget(Make<CDigitEdit>(alternate, kIdAltFirst), 1, 1);
    altLayout->addWidget(new QLabel(QStringLiteral("and the last"), alternate), 1, 2);
    altLayout->addWidget(Make<CDigitEdit>(alternate, kIdAltLast), 1, 3);
    altLayout->addWidget(new QLabel(QStringLiteral("pages"), alternate), 1, 4);
    page->addWidget(alternate);

    QGroupBox* bolding = MakeGroup(this, 0, "Bolding");
    auto* boldLayout = new QFormLayout(bolding);
    auto* qa = MakeList(bolding, kIdQaBolding, {});
    for (const Bolding& entry : kBolding)
        qa->addItem(QString::fromUtf8(entry.name), entry.value);
    boldLayout->addRow(QStringLiteral("&Q/A bolding:"), qa);
    boldLayout->addRow(MakeCheck(bolding, kIdSpeakerBolding, "S&peaker bolding"));
    page->addWidget(bolding);
    page->addStretch(1);

    for (int id : {kIdFont, kIdSize, kIdBold, kIdExpandList, kIdNoHdrFirst, kIdMarginLineNums, kIdDouble,
                   kIdFullHeight, kIdAltFont, kIdAltSize, kIdAltBold, kIdAltFirst, kIdAltLast, kIdQaBolding,
                   kIdSpeakerBolding})
        WatchControl(FindChildById(this, id));
    // Unticking the box also sets the list back to "0 pts", so the page never shows an expansion
    // that saving would drop.
    WatchControl(Control<QCheckBox>(kIdExpand), [this] {
        if (!Control<QCheckBox>(kIdExpand)->isChecked())
            Control<QComboBox>(kIdExpandList)->setCurrentIndex(0);
        UpdateEnabling();
    });
    WatchControl(Control<QCheckBox>(kIdSpacing), [this] { UpdateEnabling(); });
}

// Lists and radio buttons follow their check boxes. Only the enabling changes here; the selections
// are kept.
void CFontPage::UpdateEnabling()
{
    Control<QComboBox>(kIdExpandList)->setEnabled(Control<QCheckBox>(kIdExpand)->isChecked());
    const bool spacing = Control<QCheckBox>(kIdSpacing)->isChecked();
    Control<QRadioButton>(kIdDouble)->setEnabled(spacing);
    Control<QRadioButton>(kIdFullHeight)->setEnabled(spacing);
}

bool CFontPage::DoDataExchange(bool save)
{
    auto* qa = Control<QComboBox>(kIdQaBolding);
    if (save) {
        Control<CFontCombo>(kIdFont)->ReadFont(m_font);
        m_pitch = Control<CPitchCombo>(kIdSize)->Pitch();
        m_bold = Flag(Control<QCheckBox>(kIdBold));
        // An unticked box and an empty selection, index -1, both store 0, meaning no expansion.
        m_expandBy = Control<QCheckBox>(kIdExpand)->isChecked()
                         ? std::max(0, Control<QComboBox>(kIdExpandList)->currentIndex())
                         : 0;
        m_noHdrFirst = Flag(Control<QCheckBox>(kIdNoHdrFirst));
        m_marginLineNums = Flag(Control<QCheckBox>(kIdMarginLineNums));
        // Read before the next two lines, which depend on it: without spacing both modes are
        // stored as 0, whichever radio button is marked.
        m_useSpacing = Control<QCheckBox>(kIdSpacing)->isChecked();
        m_double = m_useSpacing ? Flag(Control<QRadioButton>(kIdDouble)) : 0;
        m_fullHeight = m_useSpacing ? Flag(Control<QRadioButton>(kIdFullHeight)) : 0;
        Control<CFontCombo>(kIdAltFont)->ReadFont(m_altFont);
        m_altPitch = Control<CPitchCombo>(kIdAltSize)->Pitch();
        m_altBold = Flag(Control<QCheckBox>(kIdAltBold));
        m_startAlt = Control<CDigitEdit>(kIdAltFirst)->Value();
        m_endAlt = Control<CDigitEdit>(kIdAltLast)->Value();
        // No selection (a stored mode without an entry) keeps the stored mode.
        if (qa->currentIndex() >= 0)
            m_textBold = qa->currentData().toInt();
        m_speakerBolding = Control<QCheckBox>(kIdSpeakerBolding)->isChecked();
        return true;
    }
    Control<CFontCombo>(kIdFont)->SelectFont(m_font);
    Control<CPitchCombo>(kIdSize)->SetPitch(m_pitch);
    Control<QCheckBox>(kIdBold)->setChecked(m_bold != 0);
    // A negative stored expansion is shown as none, which keeps the box unticked and the list on
    // its first entry.
    const int expand = std::max(0, m_expandBy);
    Control<QCheckBox>(kIdExpand)->setChecked(expand > 0);
    SelectIndex(Control<QComboBox>(kIdExpandList), expand);
    Control<QCheckBox>(kIdNoHdrFirst)->setChecked(m_noHdrFirst != 0);
    Control<QCheckBox>(kIdMarginLineNums)->setChecked(m_marginLineNums != 0);
    Control<QCheckBox>(kIdSpacing)->setChecked(m_useSpacing);
    Control<QRadioButton>(kIdDouble)->setChecked(m_double != 0);
    // The radio buttons exclude each other. If a setup has both modes set, double spacing wins,
    // and the next save clears the other.
    Control<QRadioButton>(kIdFullHeight)->setChecked(m_double == 0 && m_fullHeight != 0);
    Control<CFontCombo>(kIdAltFont)->SelectFont(m_altFont);
    Control<CPitchCombo>(kIdAltSize)->SetPitch(m_altPitch);
    Control<QCheckBox>(kIdAltBold)->setChecked(m_altBold != 0);
    Control<CDigitEdit>(kIdAltFirst)->SetValue(m_startAlt);
    Control<CDigitEdit>(kIdAltLast)->SetValue(m_endAlt);
    // Looks the mode up by its data. A mode without an entry gives -1 and an empty selection,
    // which the saving branch recognises.
    qa->setCurrentIndex(qa->findData(m_textBold));
    Control<QCheckBox>(kIdSpeakerBolding)->setChecked(m_speakerBolding);
    UpdateEnabling();
    return true;
}

void CFontPage::Store()
{
    m_setup->szFullSizedFont = m_font;
    m_setup->nFullSizedPitch = m_pitch;
    m_setup->nFullSizedBold = m_bold;
    CTxPS* tx = TxSetup();
    // The three fields above exist in every setup; the ones below need a transcript setup.
    if (tx == nullptr)
        return;
    tx->nExpandBy = m_expandBy;
    tx->nNoHdrFirstPage = m_noHdrFirst;
    tx->nMarginLineNums = m_marginLineNums;
    tx->bUseSpacing = m_useSpacing;
    tx->nDoubleSpacing = m_double;
    tx->nFullPageHeight = m_fullHeight;
    tx->szAlternateFont = m_altFont;
    tx->nAlternatePitch = m_altPitch;
    tx->nAlternateBold = m_altBold;
    tx->nStartAlternate = m_startAlt;
    tx->nEndAlternate = m_endAlt;
    tx->nTextBold = m_textBold;
    tx->bSpeakerBolding = m_speakerBolding;
}

// ---- numbering -------------------------------------------------------------------

CNumberingPage::CNumberingPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType)
    : CNumberingPage(setup, sheet, printType, false)
{
}

// With pageNumbersOnly the line-number and timestamp groups are never created. Code that reaches
// for their controls has to check the flag or the control first.
CNumberingPage::CNumberingPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType, bool pageNumbersOnly)
    : CTxSetupPage(setup, sheet, pageNumbersOnly ? 1556 : 1552, "Numbering",
                   pageNumbersOnly ? 4009u : kHelpTopic, "/Print_Page_Setup.htm#Numbering"),
      m_pageFont(setup->szPageNumberFont),
      m_pagePitch(setup->nPageNumberPitch),
      m_pageBold(setup->nPageNumberBold),
      m_pagePos(setup->nPageNumPos),
      m_inMargin(setup->nPageNumInMargin),
      m_insideHdrFtr(setup->nPageNumInsideHdrFtr),
      m_pageWord(setup->nPageNumPage),
      m_swapDuplex(setup->nPageNumSwapDuplex),
      m_brackets(setup->bPageNumberBrackets),
      m_printType(printType),
      m_pageNumbersOnly(pageNumbersOnly)
{
    // As on the text page, defaults fill the transcript fields when the setup has none.
    const CTxPS defaults{CHdrFtr()};
    const CTxPS& tx = TxSetup() != nullptr ? *TxSetup() : defaults;
    m_lineFont = tx.szLineNumberFont;
    m_stampFont = tx.szTimeStampFont;
    m_lineParens = tx.bLineNumberParens;
    m_linePitch = tx.nLineNumberPitch;
    m_lineBold = tx.nLineNumberBold;
    m_skipFirst = tx.nFirstPageLineNumber;
    m_skipLast = tx.nLastPagesLineNumber;
    m_stampPitch = tx.nTimeStampPitch;
    m_stampBold = tx.nTimeStampBold;
    m_stampMode = tx.nTimeStampMode;
    m_hasStamps = tx.nHasTimeStamps;
    m_stampInMargin = tx.nMarginTimeStamps;
}

void CNumberingPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    QGroupBox* numbers = MakeGroup(this, 0, "Page numbers");
    auto* grid = new QGridLayout(numbers);
    auto* font = Make<CFontCombo>(numbers, kIdPageFont);
    auto* size = new CPitchCombo(false, numbers);
    SetControlId(size, kIdPageSize);
    grid->addWidget(new QLabel(QStringLiteral("&Font:"), numbers), 0, 0);
    grid->addWidget(font, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Si&ze:"), numbers), 0, 2);
    grid->addWidget(size, 0, 3);
    grid->addWidget(MakeCheck(numbers, kIdPageBold, "&Bold"), 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("&Align:"), numbers), 1, 0);
    grid->addWidget(Make<CStdAlignCombo>(numbers, kIdAlign), 1, 1);
    auto* place = MakeList(numbers, kIdPlace, {});
    // Entry 0 is the sheet's own wording for a place outside the margin and entry 1 is "In
    // Margin"; the index is what nPageNumInMargin stores.
    place->addItem(ToQString(m_sheet->FirstPageNumberPlaceText()));
    place->addItem(QStringLiteral("In Margin"));
    grid->addWidget(place, 1, 2, 1, 2);
    grid->addWidget(MakeCheck(numbers, kIdBrackets, "Page number in brackets [1]"), 2, 0, 1, 3);
    grid->addWidget(MakeCheck(numbers, kIdInsideHdrFtr, "Inside header/footer"), 2, 3, 1, 2);
    grid->addWidget(MakeCheck(numbers, kIdPageWord, "Print 'Page' with Page number"), 3, 0, 1, 3);
    grid->addWidget(MakeCheck(numbers, kIdSwapDuplex, "Swap sides on even-numbered duplex pages"), 4, 0, 1, 5);
    page->addWidget(numbers);
    // Hidden, not removed: UpdateEnabling and DoDataExchange still use the list, and the stored
    // place survives a save.
    if (m_printType == 15 || m_printType == 17)
        place->hide();
    if (m_pageNumbersOnly && m_sheet->IsAlternateForm())
        Control<QCheckBox>(kIdInsideHdrFtr)->hide();

    for (int id : {kIdPageFont, kIdPageSize, kIdPageBold, kIdBrackets, kIdInsideHdrFtr, kIdPageWord, kIdSwapDuplex})
        WatchControl(FindChildById(this, id));
    // The alignment and the place decide what else can be set, so both get the callback and are
    // left out of the loop above.
    WatchControl(Control<QComboBox>(kIdAlign), [this] { UpdateEnabling(); });
    WatchControl(place, [this] { UpdateEnabling(); });

    if (!m_pageNumbersOnly) {
        QGroupBox* lines = MakeGroup(this, kIdLineGroup, "Line numbers");
        auto* lineGrid = new QGridLayout(lines);
        auto* lineSize = new CPitchCombo(true, lines);
        SetControlId(lineSize, kIdLineSize);
        lineGrid->addWidget(new QLabel(QStringLiteral("F&ont:"), lines), 0, 0);
        lineGrid->addWidget(Make<CFontCombo>(lines, kIdLineFont), 0, 1);
        lineGrid->addWidget(new QLabel(QStringLiteral("Si&ze:"), lines), 0, 2);
        lineGrid->addWidget(lineSize, 0, 3);
        lineGrid->addWidget(MakeCheck(lines, kIdLineBold, "Bo&ld"), 0, 4);
        lineGrid->addWidget(MakeCheck(lines, kIdLineParens, "Line numbers in parentheses (25)"), 1, 0, 1, 5);
        lineGrid->addWidget(new QLabel(QStringLiteral("Skip the first"), lines), 2, 0);
        lineGrid->addWidget(Make<CDigitEdit>(lines, kIdSkipFirst), 2, 1);
        lineGrid->addWidget(new QLabel(QStringLiteral("and the last"), lines), 2, 2);
        lineGrid->addWidget(Make<CDigitEdit>(lines, kIdSkipLast), 2, 3);
        lineGrid->addWidget(new QLabel(QStringLiteral("pages"), lines), 2, 4);
        // The group is built even when hidden, so the exchange code needs no test for it and its
        // values stay as stored.
        lines->setVisible(!m_sheet->HideLineNumberGroup());
        page->addWidget(lines);

        QGroupBox* stamps = MakeGroup(this, kIdStampGroup, "Timestamps");
        auto* stampGrid = new QGridLayout(stamps);
        auto* stampSize = new CPitchCombo(false, stamps);
        SetControlId(stampSize, kIdStampSize);
        stampGrid->addWidget(new QLabel(QStringLiteral("Fo&nt:"), stamps), 0, 0);
        stampGrid->addWidget(Make<CFontCombo>(stamps, kIdStampFont), 0, 1);
        stampGrid->addWidget(new QLabel(QStringLiteral("Size:"), stamps), 0, 2);
        stampGrid->addWidget(stampSize, 0, 3);
        stampGrid->addWidget(MakeCheck(stamps, kIdStampBold, "Bold"), 0, 4);
        stampGrid->addWidget(new QLabel(QStringLiteral("Align:"), stamps), 1, 0);
        stampGrid->addWidget(MakeList(stamps, kIdStampAlign, {"<None>", "On left", "On right"}), 1, 1);
        stampGrid->addWidget(MakeList(stamps, kIdStampPlace, {"In Text", "In Margin"}), 1, 2, 1, 2);
        stamps->setVisible(!m_sheet->HideTimestampGroup());
        page->addWidget(stamps);

        for (int id : {kIdLineFont, kIdLineSize, kIdLineBold, kIdLineParens, kIdSkipFirst, kIdSkipLast, kIdStampFont,
                       kIdStampSize, kIdStampBold, kIdStampPlace})
            WatchControl(FindChildById(this, id));
        WatchControl(Control<QComboBox>(kIdStampAlign), [this] { UpdateEnabling(); });
    }
    page->addStretch(1);
}

// The place matters only once an alignment is chosen, and the number can sit inside the header or
// footer only when it is aligned and "In Margin" is selected. Stored ticks are kept when a box is
// disabled.
void CNumberingPage::UpdateEnabling()
{
    const bool aligned = Control<QComboBox>(kIdAlign)->currentIndex() > 0;
    auto* place = Control<QComboBox>(kIdPlace);
    place->setEnabled(aligned);
    Control<QCheckBox>(kIdInsideHdrFtr)->setEnabled(aligned && place->currentIndex() == 1);
    // The timestamp controls are missing on a page with page numbers alone, so the list is tested
    // before use.
    if (auto* stampAlign = Control<QComboBox>(kIdStampAlign))
        Control<QComboBox>(kIdStampPlace)->setEnabled(stampAlign->currentIndex() > 0);
}

bool CNumberingPage::DoDataExchange(bool save)
{
    if (save) {
        Control<CFontCombo>(kIdPageFont)->ReadFont(m_pageFont);
        m_pagePitch = Control<CPitchCombo>(kIdPageSize)->Pitch();
        m_pageBold = Flag(Control<QCheckBox>(kIdPageBold));
        Control<CStdAlignCombo>(kIdAlign)->ReadPosition(m_pagePos);
        ReadIndex(Control<QComboBox>(kIdPlace), m_inMargin);
        m_brackets = Control<QCheckBox>(kIdBrackets)->isChecked();
        m_insideHdrFtr = Flag(Control<QCheckBox>(kIdInsideHdrFtr));
        m_pageWord = Flag(Control<QCheckBox>(kIdPageWord));
        m_swapDuplex = Flag(Control<QCheckBox>(kIdSwapDuplex));
        // The remaining controls don't exist in this form; their members keep the values read at
        // construction.
        if (m_pageNumbersOnly)
            return true;
        Control<CFontCombo>(kIdLineFont)->ReadFont(m_lineFont);
        m_linePitch = Control<CPitchCombo>(kIdLineSize)->Pitch();
        m_lineBold = Flag(Control<QCheckBox>(kIdLineBold));
        m_lineParens = Control<QCheckBox>(kIdLineParens)->isChecked();
        m_skipFirst = Control<CDigitEdit>(kIdSkipFirst)->Value();
        m_skipLast = Control<CDigitEdit>(kIdSkipLast)->Value();
        Control<CFontCombo>(kIdStampFont)->ReadFont(m_stampFont);
        m_stampPitch = Control<CPitchCombo>(kIdStampSize)->Pitch();
        m_stampBold = Flag(Control<QCheckBox>(kIdStampBold));
        // One list sets two fields: "<None>" gives mode -1 and no stamps, "On left" mode 0 with
        // stamps, "On right" mode 1 with stamps. An empty selection leaves both fields alone.
        if (const int side = Control<QComboBox>(kIdStampAlign)->currentIndex(); side >= 0) {
            m_stampMode = side - 1;
            m_hasStamps = side > 0 ? 1 : 0;
        }
        ReadIndex(Control<QComboBox>(kIdStampPlace), m_stampInMargin);
        return true;
    }
    Control<CFontCombo>(kIdPageFont)->SelectFont(m_pageFont);
    Control<CPitchCombo>(kIdPageSize)->SetPitch(m_pagePitch);
    Control<QCheckBox>(kIdPageBold)->setChecked(m_pageBold != 0);
    Control<CStdAlignCombo>(kIdAlign)->SetPosition(m_pagePos);
    SelectIndex(Control<QComboBox>(kIdPlace), m_inMargin);
    Control<QCheckBox>(kIdBrackets)->setChecked(m_brackets);
    Control<QCheckBox>(kIdInsideHdrFtr)->setChecked(m_insideHdrFtr != 0);
    Control<QCheckBox>(kIdPageWord)->setChecked(m_pageWord != 0);
    Control<QCheckBox>(kIdSwapDuplex)->setChecked(m_swapDuplex != 0);
    if (!m_pageNumbersOnly) {
        Control<CFontCombo>(kIdLineFont)->SelectFont(m_lineFont);
        Control<CPitchCombo>(kIdLineSize)->SetPitch(m_linePitch);
        Control<QCheckBox>(kIdLineBold)->setChecked(m_lineBold != 0);
        Control<QCheckBox>(kIdLineParens)->setChecked(m_lineParens);
        Control<CDigitEdit>(kIdSkipFirst)->SetValue(m_skipFirst);
        Control<CDigitEdit>(kIdSkipLast)->SetValue(m_skipLast);
        Control<CFontCombo>(kIdStampFont)->SelectFont(m_stampFont);
        Control<CPitchCombo>(kIdStampSize)->SetPitch(m_stampPitch);
        Control<QCheckBox>(kIdStampBold)->setChecked(m_stampBold != 0);
        // The reverse of saving: mode -1 goes to entry 0, mode 1 to entry 2. The separate flag for
        // stamps isn't consulted here.
        SelectIndex(Control<QComboBox>(kIdStampAlign), m_stampMode + 1);
        SelectIndex(Control<QComboBox>(kIdStampPlace), m_stampInMargin);
    }
    // Must follow the alignment and place selections above, from which it works out what is
    // enabled.
    UpdateEnabling();
    return true;
}

void CNumberingPage::Store()
{
    m_setup->szPageNumberFont = m_pageFont;
    m_setup->nPageNumberPitch = m_pagePitch;
    m_setup->nPageNumberBold = m_pageBold;
    m_setup->nPageNumPos = m_pagePos;
    m_setup->nPageNumInMargin = m_inMargin;
    m_setup->bPageNumberBrackets = m_brackets;
    m_setup->nPageNumInsideHdrFtr = m_insideHdrFtr;
    m_setup->nPageNumPage = m_pageWord;
    m_setup->nPageNumSwapDuplex = m_swapDuplex;
    CTxPS* tx = TxSetup();
    // Either condition is enough to stop: without the groups nothing was edited, and without a
    // transcript setup there is nowhere to write.
    if (m_pageNumbersOnly || tx == nullptr)
        return;
    tx->szLineNumberFont = m_lineFont;
    tx->nLineNumberPitch = m_linePitch;
    tx->nLineNumberBold = m_lineBold;
    tx->bLineNumberParens = m_lineParens;
    tx->nFirstPageLineNumber = m_skipFirst;
    tx->nLastPagesLineNumber = m_skipLast;
    tx->szTimeStampFont = m_stampFont;
    tx->nTimeStampPitch = m_stampPitch;
    tx->nTimeStampBold = m_stampBold;
    tx->nTimeStampMode = m_stampMode;
    tx->nHasTimeStamps = m_hasStamps;
    tx->nMarginTimeStamps = m_stampInMargin;
}

// ---- condensed ---------------------------------------------------------------------

const CCondensedPage::Layout CCondensedPage::kLayouts[8] = {
    {"2 columns x 1 row (2 per page)", 2, 1},    {"2 columns x 2 rows (4 per page)", 2, 2},
    {"2 columns x 3 rows (6 per page)", 2, 3},   {"2 columns x 4 rows (8 per page)", 2, 4},
    {"3 columns x 3 rows (9 per page)", 3, 3},   {"3 columns x 4 rows (12 per page)", 3, 4},
    {"4 columns x 3 rows (12 per page)", 4, 3},  {"4 columns x 4 rows (16 per page)", 4, 4},
};

CCondensedPage::CCondensedPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType)
    : CTxSetupPage(setup, sheet, 1553, "Condensed", kHelpTopic, "/Print_Page_Setup.htm#Condensed"),
      m_pagePos(setup->nCondensedPagePos),
      m_rangePos(setup->nPageRangePos),
      m_orderPos(setup->nPageOrderPos),
      m_printType(printType)
{
    // Defaults again serve setups without a grid, so the layout list has something to select.
    const CTxPS defaults{CHdrFtr()};
    const CTxPS& tx = TxSetup() != nullptr ? *TxSetup() : defaults;
    m_font = tx.szCondensedFont;
    m_columns = tx.nTranscriptColumns;
    m_rows = tx.nTranscriptRows;
    m_order = tx.nPageLayoutOrder;
    m_which = tx.nWhichCondensed;
    m_start = tx.nStartFullSized;
    m_end = tx.nEndFullSized;
    m_notes = tx.nNotesMode;
    m_centreNotes = tx.nCentreNotesColumn;
}

// Finds the kLayouts entry for a stored grid and has to be kept in step with that table: 2 by 3
// gives 2, 3 by 4 gives 5, 4 by 4 gives 7. A grid that isn't listed gets a near one: 3 by 2 gives
// entry 4, three by three, and an unlisted column count gives entry 0.
int CCondensedPage::LayoutIndexFor(int32_t columns, int32_t rows)
{
    if (columns == 2 && rows >= 2 && rows <= 4)
        return rows - 1;
    if (columns == 3)
        return rows == 4 ? 5 : 4;
    if (columns == 4)
        return rows == 4 ? 7 : 6;
    return 0;
}

// Without an annotation page the footer display counts as off, so the layout list has no footer
// entry.
bool CCondensedPage::FooterDisplayOn() const
{
    const CAnnotationPage* annotations = m_sheet->GetAnnotationPage();
    return annotations != nullptr && annotations->IsFooterDisplayOn();
}

void CCondensedPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    QGroupBox* layoutGroup = MakeGroup(this, 0, "Layout");
    auto* grid = new QGridLayout(layoutGroup);
    auto* fontLabel = new QLabel(QStringLiteral("F&ont:"), layoutGroup);
    SetControlId(fontLabel, kIdFontLabel);
    grid->addWidget(fontLabel, 0, 0);
    grid->addWidget(Make<CFontCombo>(layoutGroup, kIdFont), 0, 1, 1, 3);
    auto* layoutLabel = new QLabel(QStringLiteral("La&yout:"), layoutGroup);
    SetControlId(layoutLabel, kIdLayoutLabel);
    grid->addWidget(layoutLabel, 1, 0);
    grid->addWidget(MakeList(layoutGroup, kIdLayout, {}), 1, 1, 1, 3);
    auto* orderLabel = new QLabel(QStringLiteral("Order:"), layoutGroup);
    SetControlId(orderLabel, kIdOrderLabel);
    grid->addWidget(orderLabel, 2, 0);
    grid->addWidget(MakeList(layoutGroup, kIdOrder, {"Vertical", "Horizontal"}), 2, 1, 1, 3);
    page->addWidget(layoutGroup);

    QGroupBox* marks = MakeGroup(this, 7000, "Page");
    auto* markLayout = new QFormLayout(marks);
    markLayout->addRow(QStringLiteral("Nu&mbers:"), Make<CStdAlignCombo>(marks, kIdPageNumbers));
    markLayout->addRow(QStringLiteral("&Order:"), Make<CStdAlignCombo>(marks, kIdOrderMark));
    markLayout->addRow(QStringLiteral("&Range:"), Make<CStdAlignCombo>(marks, kIdRange));
    page->addWidget(marks);

    QGroupBox* full = MakeGroup(this, 0, "Print these pages full-sized");
    auto* fullGrid = new QGridLayout(full);
    auto* first = MakeRadio(full, kIdFirst, "The &first");
    auto* unnumbered = MakeRadio(full, kIdUnnumbered, "All &unnumbered pages");
    auto* none = MakeRadio(full, kIdNone, "&None");
    // The order first, unnumbered, none is also the meaning of m_which as 0, 1 and 2;
    // DoDataExchange uses the same order in its own array.
    auto* choice = new QButtonGroup(full);
    choice->addButton(first, 0);
    choice->addButton(unnumbered, 1);
    choice->addButton(none, 2);
    fullGrid->addWidget(first, 0, 0);
    fullGrid->addWidget(Make<CDigitEdit>(full, kIdFirstEdit), 0, 1);
    fullGrid->addWidget(new QLabel(QStringLiteral("and the last"), full), 0, 2);
    fullGrid->addWidget(Make<CDigitEdit>(full, kIdLastEdit), 0, 3);
    auto* pages = new QLabel(QStringLiteral("pages"), full);
    SetControlId(pages, kIdPagesLabel);
    fullGrid->addWidget(pages, 0, 4);
    fullGrid->addWidget(unnumbered, 1, 0, 1, 3);
    fullGrid->addWidget(none, 2, 0, 1, 3);
    page->addWidget(full);

    QGroupBox* notes = MakeGroup(this, 0, "Notes");
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->addWidget(MakeList(
        notes, kIdNotes,
        {"No Notes Space", "Interleaved Notes", "Right Column", "Notes Across Bottom", "Bottom Right"}));
    notesLayout->addWidget(MakeCheck(notes, kIdCentreNotes, "Add center column note space"));
    page->addWidget(notes);
    page->addStretch(1);

    if (m_sheet->HideCondensedFont()) {
        // The layout moves up into the font's place.
        fontLabel->hide();
        Control<QComboBox>(kIdFont)->hide();
    }
    if (m_sheet->OmitUnnumberedPagesChoice()) {
        unnumbered->hide();
        // Taken out and added again one row higher, to fill the gap left by the hidden choice.
        fullGrid->removeWidget(none);
        fullGrid->addWidget(none, 1, 0, 1, 3);
        // A stored "all unnumbered" would mark a button nobody can see, so it becomes "None". This
        // has to happen before DoDataExchange sets the radio buttons.
        if (m_which == 1)
            m_which = 2;
    }
    FillLayouts();
    if (m_sheet->DualColumnLayoutOnly()) {
        // The hidden list still holds its single entry, whose data 0 makes saving store 2 columns
        // by 1 row.
        layoutLabel->hide();
        Control<QComboBox>(kIdLayout)->hide();
        orderLabel->hide();
        Control<QComboBox>(kIdOrder)->hide();
    }

    for (int id : {kIdFont, kIdOrder, kIdPageNumbers, kIdRange, kIdOrderMark, kIdFirstEdit, kIdLastEdit, kIdNotes,
                   kIdCentreNotes})
        WatchControl(FindChildById(this, id));
    for (QRadioButton* radio : {first, unnumbered, none})
        WatchControl(radio, [this] { UpdateEnabling(); });
    // Connected after FillLayouts, and with a callback because choosing a layout can switch the
    // footer display on the annotation page.
    WatchControl(Control<QComboBox>(kIdLayout), [this] { OnLayoutChosen(); });
}

// Rebuilds the list for the current footer display and selects an entry from the members, not from
// what was selected before. A caller that wants to keep the user's choice must read it first and
// select it again.
void CCondensedPage::FillLayouts()
{
    auto* list = Control<QComboBox>(kIdLayout);
    // Clearing and adding entries changes the index. Without the blocker OnLayoutChosen would run
    // on a half-built list and could call back into this method.
    const QSignalBlocker quiet(list);
    list->clear();
    m_footerEntry = false;
    if (m_sheet->DualColumnLayoutOnly()) {
        // Item data identifies an entry: -1 for the footer layout, otherwise the kLayouts index.
        // Positions can't serve, since the footer entry moves the others down by one.
        list->addItem(QString::fromUtf8(kDualColumn), 0);
        list->setCurrentIndex(0);
        return;
    }
    if (FooterDisplayOn()) {
        list->addItem(QString::fromUtf8(kFooterLayout), -1);
        m_footerEntry = true;
    }
    for (int i = 0; i < 8; ++i)
        list->addItem(QString::fromUtf8(kLayouts[i].name), i);
    list->setCurrentIndex(m_footerEntry ? 0 : LayoutIndexFor(m_columns, m_rows));
}

// Passes the choice on to the annotation page and then tidies the list. The order matters, because
// FillLayouts asks the annotation page whether the footer entry belongs in the list.
void CCondensedPage::OnLayoutChosen()
{
    auto* list = Control<QComboBox>(kIdLayout);
    CAnnotationPage* annotations = m_sheet->GetAnnotationPage();
    const bool footer = list->currentData().toInt() == -1;
    // Set only on a difference, which spares the annotation page a change when one ordinary layout
    // replaces another.
    if (annotations != nullptr && annotations->IsFooterDisplayOn() != footer)
        annotations->SetFooterDisplay(footer);
    if (!footer && m_footerEntry) {
        // The footer entry goes with the footer display.
        const int chosen = list->currentData().toInt();
        // The choice was read before this call, which empties the list. The entry with data 2
        // stood at position 3 behind the footer entry and is at position 2 afterwards, hence the
        // search by data.
        FillLayouts();
        list->setCurrentIndex(list->findData(chosen));
    }
    UpdateEnabling();
}

// Brings the layout list into line when the footer display was changed on the annotation page. It
// does nothing before the controls exist, or when the list has just the dual-column entry.
void CCondensedPage::OnAnnotationPageChanged()
{
    if (!IsInitialised() || m_sheet->DualColumnLayoutOnly())
        return;
    // No difference means the list is already right. This also ends the round trip when the change
    // started in this page's own list.
    if (FooterDisplayOn() == m_footerEntry)
        return;
    auto* list = Control<QComboBox>(kIdLayout);
    const int chosen = list->currentData().toInt();
    FillLayouts();
    if (!m_footerEntry)
        list->setCurrentIndex(std::max(0, list->findData(chosen)));
    MarkModified();
    UpdateEnabling();
}

// The footer layout fixes the rest of the page, so full-size choices and notes are disabled with
// it. The page counts also need "The first" to be chosen.
void CCondensedPage::UpdateEnabling()
{
    const bool footer = Control<QComboBox>(kIdLayout)->currentData().toInt() == -1;
    const bool firstChosen = Control<QRadioButton>(kIdFirst)->isChecked();
    for (int id : {kIdFirstEdit, kIdLastEdit, kIdPagesLabel})
        FindChildById(this, id)->setEnabled(firstChosen && !footer);
    for (int id : {kIdFirst, kIdUnnumbered, kIdNone, kIdNotes, kIdCentreNotes})
        FindChildById(this, id)->setEnabled(!footer);
}

bool CCondensedPage::DoDataExchange(bool save)
{
    auto* list = Control<QComboBox>(kIdLayout);
    // Same order as the ids of the button group, so the index of the marked button is the value of
    // m_which.
    QRadioButton* const choices[3] = {Control<QRadioButton>(kIdFirst), Control<QRadioButton>(kIdUnnumbered),
                                      Control<QRadioButton>(kIdNone)};
    if (save) {
        Control<CFontCombo>(kIdFont)->ReadFont(m_font);
        const int entry = list->currentData().toInt();
        // The footer layout has no row in kLayouts; it is stored as a grid of 2 by 2.
        if (entry == -1) {
            m_columns = 2;
            m_rows = 2;
        } else if (list->currentIndex() >= 0) {
            // The clamp keeps the table index within its 8 rows whatever data the entry carries.
            const Layout& layout = kLayouts[std::clamp(entry, 0, 7)];
            m_columns = layout.columns;
            m_rows = layout.rows;
        }
        ReadIndex(Control<QComboBox>(kIdOrder), m_order);
        Control<CStdAlignCombo>(kIdPageNumbers)->ReadPosition(m_pagePos);
        Control<CStdAlignCombo>(kIdRange)->ReadPosition(m_rangePos);
        Control<CStdAlignCombo>(kIdOrderMark)->ReadPosition(m_orderPos);
        for (int i = 0; i < 3; ++i)
            if (choices[i]->isChecked())
                m_which = i;
        // The two counts also carry the choice: the typed numbers for "The first", -1 and 0 for
        // the unnumbered pages, 0 and 0 for none. They are derived after m_which is known, and
        // edits that aren't in force are ignored.
        if (m_which == 0) {
            m_start = Control<CDigitEdit>(kIdFirstEdit)->Value();
            m_end = Control<CDigitEdit>(kIdLastEdit)->Value();
        } else if (m_which == 1) {
            m_start = -1;
            m_end = 0;
        } else {
            m_start = 0;
            m_end = 0;
        }
        ReadIndex(Control<QComboBox>(kIdNotes), m_notes);
        m_centreNotes = Flag(Control<QCheckBox>(kIdCentreNotes));
        return true;
    }
    Control<CFontCombo>(kIdFont)->SelectFont(m_font);
    // The dual-column list has one entry, so an index worked out for the full list wouldn't fit
    // it.
    if (!m_sheet->DualColumnLayoutOnly())
        list->setCurrentIndex(m_footerEntry ? 0 : LayoutIndexFor(m_columns, m_rows));
    SelectIndex(Control<QComboBox>(kIdOrder), m_order);
    Control<CStdAlignCombo>(kIdPageNumbers)->SetPosition(m_pagePos);
    Control<CStdAlignCombo>(kIdRange)->SetPosition(m_rangePos);
    Control<CStdAlignCombo>(kIdOrderMark)->SetPosition(m_orderPos);
    // A stored value outside the three choices leaves the buttons as they are instead of reading
    // past the array.
    if (m_which >= 0 && m_which < 3)
        choices[m_which]->setChecked(true);
    // The start is -1 for "all unnumbered"; a digit field can't hold a sign, so 0 is shown.
    Control<CDigitEdit>(kIdFirstEdit)->SetValue(std::max(0, m_start));
    Control<CDigitEdit>(kIdLastEdit)->SetValue(m_end);
    SelectIndex(Control<QComboBox>(kIdNotes), m_notes);
    Control<QCheckBox>(kIdCentreNotes)->setChecked(m_centreNotes != 0);
    UpdateEnabling();
    return true;
}

void CCondensedPage::Store()
{
    m_setup->nCondensedPagePos = m_pagePos;
    m_setup->nPageRangePos = m_rangePos;
    m_setup->nPageOrderPos = m_orderPos;
    CTxPS* tx = TxSetup();
    if (tx == nullptr)
        return;
    tx->szCondensedFont = m_font;
    tx->nTranscriptColumns = m_columns;
    tx->nTranscriptRows = m_rows;
    tx->nPageLayoutOrder = m_order;
    // Both flags follow from the positions: -1, "<None>", switches the mark off, and 0 to 5 switch
    // it on. They are written here so that flag and position can't disagree.
    tx->nCondensedPageRange = m_rangePos >= 0 ? 1 : 0;
    tx->nCondensedPageNum = m_orderPos >= 0 ? 1 : 0;
    tx->nWhichCondensed = m_which;
    tx->nStartFullSized = m_start;
    tx->nEndFullSized = m_end;
    tx->nNotesMode = m_notes;
    tx->nCentreNotesColumn = m_centreNotes;
    tx->nPrintPitch = 0;
    // Without an annotation page the sheet says nothing of the footer.
    if (m_sheet->GetAnnotationPage() != nullptr)
        tx->nDisplayAnnotationsInFooter = FooterDisplayOn() ? 1 : 0;
}

// ---- advanced ---------------------------------------------------------------------

CAdvancedPage::CAdvancedPage(CBasePS* setup, CTxPageSetupSheet* sheet, bool alternateForm)
    : CTxSetupPage(setup, sheet, alternateForm ? 742 : 1554, "Advanced", kHelpTopic),
      m_padding(setup->nHdrFtrPadding)
{
    // Defaults fill the transcript options when the setup has none; the padding comes from the
    // setup in either case.
    const CTxPS defaults{CHdrFtr()};
    const CTxPS& tx = TxSetup() != nullptr ? *TxSetup() : defaults;
    m_appendWordIndex = tx.nAppendWordIndex;
    m_lineToText = tx.nLineToTextSpaces;
    m_uniqueId = tx.nPrintUniqueID;
    m_sigDetails = tx.nPrintSigDetails;
    m_sigImage = tx.bPrintSigImage;
    m_seal = tx.bPrintSeal;
}

void CAdvancedPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    page->addWidget(MakeCheck(this, kIdAppendWordIndex, "Append &word index"));
    auto* spacing = new QFormLayout;
    auto* padding = Make<CDigitEdit>(this, kIdPadding);
    // Three digits can still be typed, up to 999; the callback below brings anything from 100 up
    // back to 99.
    padding->setMaxLength(3);
    // Counted in half points: 10 means 5 points of space.
    spacing->addRow(QStringLiteral("&Vertical space inside header/footer (1/2 points):"), padding);
    spacing->addRow(QStringLiteral("&Horizontal space to right of line numbers (characters):"),
                    Make<CDigitEdit>(this, kIdLineToText));
    page->addLayout(spacing);
    QGroupBox* signatures = MakeGroup(this, 0, "Identity and signatures");
    auto* sigLayout = new QVBoxLayout(signatures);
    sigLayout->addWidget(MakeCheck(signatures, kIdUniqueId, "Print unique identifier at bottom of every page"));
    sigLayout->addWidget(MakeCheck(signatures, kIdSigDetails, "Print signature details at bottom of every page"));
    sigLayout->addWidget(MakeCheck(signatures, kIdSigImage, "Print signature image on signature page"));
    sigLayout->addWidget(MakeCheck(signatures, kIdSeal, "Print signature seal on signature page"));
    page->addWidget(signatures);
    page->addStretch(1);

    for (int id : {kIdAppendWordIndex, kIdLineToText, kIdUniqueId, kIdSigImage, kIdSeal})
        WatchControl(FindChildById(this, id));
    WatchControl(padding, [padding] {
        if (padding->Value() >= 100)
            padding->setText(QStringLiteral("99"));
    });
    WatchControl(Control<QCheckBox>(kIdSigDetails), [this] { UpdateSignatureControls(); });
}

// Three states: an unsigned transcript has the signature options cleared and disabled; a signed
// one has them enabled; and with signature details on, the identifier is ticked and locked.
void CAdvancedPage::UpdateSignatureControls()
{
    auto* uniqueId = Control<QCheckBox>(kIdUniqueId);
    auto* details = Control<QCheckBox>(kIdSigDetails);
    if (!m_sheet->IsSigned()) {
        for (int id : {kIdSigDetails, kIdSigImage, kIdSeal}) {
            auto* check = Control<QCheckBox>(id);
            // Clears the box on screen only. The members keep the setup's choices, because saving
            // skips them for an unsigned transcript.
            check->setChecked(false);
            check->setEnabled(false);
        }
        uniqueId->setEnabled(true);
        return;
    }
    for (int id : {kIdSigDetails, kIdSigImage, kIdSeal})
        Control<QCheckBox>(id)->setEnabled(true);
    // The signature details name the transcript's identifier too.
    if (details->isChecked()) {
        uniqueId->setChecked(true);
        uniqueId->setEnabled(false);
    } else {
        // Just unlocks the box: an identifier ticked because of the details stays ticked until the
        // user removes it.
        uniqueId->setEnabled(true);
    }
}

bool CAdvancedPage::DoDataExchange(bool save)
{
    auto* lineToText = Control<CDigitEdit>(kIdLineToText);
    if (save) {
        bool number = false;
        // The text is converted directly instead of through Value(), which would read an empty
        // field as 0 and hide that nothing usable was entered.
        const int value = lineToText->text().toInt(&number);
        // Tested before a member is assigned, so a refused value leaves all members as they were
        // and the caller gets false.
        if (!number || value < kMinLineToText || value > kMaxLineToText)
            return RefuseValue(lineToText, "Please enter an integer between " + std::to_string(kMinLineToText) +
                                               " and " + std::to_string(kMaxLineToText) + ".");
        m_lineToText = value;
        m_appendWordIndex = Flag(Control<QCheckBox>(kIdAppendWordIndex));
        // Repeats the limit of the edit's callback, so the member stays within 99 however the text
        // got there.
        m_padding = std::min(99, Control<CDigitEdit>(kIdPadding)->Value());
        m_uniqueId = Flag(Control<QCheckBox>(kIdUniqueId));
        // An unsigned transcript shows its signature options off; the
        // setup's own choices stay for the signed transcripts it serves.
        if (m_sheet->IsSigned()) {
            m_sigDetails = Flag(Control<QCheckBox>(kIdSigDetails));
            m_sigImage = Control<QCheckBox>(kIdSigImage)->isChecked();
            m_seal = Control<QCheckBox>(kIdSeal)->isChecked();
        }
        return true;
    }
    Control<QCheckBox>(kIdAppendWordIndex)->setChecked(m_appendWordIndex != 0);
    Control<CDigitEdit>(kIdPadding)->SetValue(std::min(99, m_padding));
    lineToText->SetValue(m_lineToText);
    Control<QCheckBox>(kIdUniqueId)->setChecked(m_uniqueId != 0);
    Control<QCheckBox>(kIdSigDetails)->setChecked(m_sigDetails != 0);
    Control<QCheckBox>(kIdSigImage)->setChecked(m_sigImage);
    Control<QCheckBox>(kIdSeal)->setChecked(m_seal);
    // Runs last because it may override ticks set just above: it clears the signature options of
    // an unsigned transcript and ticks the identifier when details are on.
    UpdateSignatureControls();
    return true;
}

void CAdvancedPage::Store()
{
    m_setup->nHdrFtrPadding = m_padding;
    CTxPS* tx = TxSetup();
    if (tx == nullptr)
        return;
    tx->nAppendWordIndex = m_appendWordIndex;
    tx->nLineToTextSpaces = m_lineToText;
    tx->nPrintUniqueID = m_uniqueId;
    // For an unsigned transcript the three members still hold what the constructor read, so
    // writing them after another change on the page puts the same choices back.
    if (m_sheet->IsSigned() || m_modified) {
        tx->nPrintSigDetails = m_sigDetails;
        tx->bPrintSigImage = m_sigImage;
        tx->bPrintSeal = m_seal;
    }
}
