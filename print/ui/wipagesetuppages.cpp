/*
 * Puts word-index, numbering, annotation and scaling settings on page-setup tabs. The word-index,
 * annotation and scaling pages copy their values from the setup into members when constructed,
 * build their controls in OnInitDialog, move values between controls and members in
 * DoDataExchange, and write the setup only in Store. Controls are found by id, so each id must be
 * set before anything looks it up. Where the setup is not of the kind a page expects, the page
 * shows defaults and Store leaves those fields alone.
 */
#include "print/ui/wipagesetuppages.h"

#include "adapters/ui/modal.h"
#include "print/ui/pagesetuppages_p.h"
#include "print/ui/pagesetupsheet.h"
#include "transcript/themes/printsetup.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

// The leading number of a zoom entry ("150 %"); false without one.
bool ParseZoom(const QString& text, int32_t& zoom)
{
    // "150", "150%" and " 150 % " all give 150, while "1.5", "-5" and "150 x" are refused. The
    // range is checked by the caller.
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size() && trimmed.at(end).isDigit())
        ++end;
    // Nine digits are the most that surely fit a 32-bit integer.
    if (end == 0 || end > 9)
        return false;
    const QString rest = trimmed.mid(end).trimmed();
    if (!rest.isEmpty() && rest != QStringLiteral("%"))
        return false;
    zoom = trimmed.left(end).toInt();
    return true;
}

}  // namespace

using namespace pagesetup_detail;

// ---- word index ------------------------------------------------------------------

CWordIndexPage::CWordIndexPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType, bool alternateForm)
    : CTxSetupPage(setup, sheet, printType == 5 ? 1557 : 1555, printType == 5 ? "Words" : "Word Index", kHelpTopic),
      m_pitch(setup->nWordIndexPitch),
      m_font(setup->szWordIndexFont),
      m_printType(printType),
      m_alternateForm(alternateForm)
{
    // Stands in for a setup that is not a word-index one, so the page still has values to show.
    const CWordIndexPS defaults{CHdrFtr()};
    const CWordIndexPS& wi = WordIndexSetup() != nullptr ? *WordIndexSetup() : defaults;
    m_columns = wi.nColumns;
    m_numbering = wi.nPageNumbering;
    m_hits = wi.bIncludeHits;
    // The second word-index form and the dictionary always put words on
    // lines of their own.
    m_separate = (printType == 4 || printType == 5) ? false : wi.bWordsSeparate;
}

// Null when the page was given another kind of setup; callers must test for it.
CWordIndexPS* CWordIndexPage::WordIndexSetup() const
{
    return dynamic_cast<CWordIndexPS*>(m_setup);
}

// The more columns, the smaller the largest type: 9 and 10 columns both allow 7. Store enforces
// the limit.
int32_t CWordIndexPage::MaxPitchForColumns(int32_t columns)
{
    if (columns <= 7)
        return 12;
    if (columns == 8)
        return 10;
    return 7;
}

void CWordIndexPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* columns = new QComboBox(this);
    SetControlId(columns, kIdColumns);
    // The entries must run from 1 without gaps, because DoDataExchange takes the list index plus 1
    // as the number of columns.
    for (int count = 1; count <= 10; ++count)
        columns->addItem(QString::number(count) + (count == 1 ? QStringLiteral(" column") : QStringLiteral(" columns")));
    form->addRow(QStringLiteral("&Columns:"), columns);
    auto* font = new CFontCombo(this);
    SetControlId(font, kIdFont);
    form->addRow(QStringLiteral("&Font:"), font);
    auto* size = new CWiPitchCombo(this);
    SetControlId(size, kIdSize);
    form->addRow(QStringLiteral("Si&ze:"), size);
    page->addLayout(form);
    page->addWidget(MakeCheck(this, kIdHits, "Include number of &hits next to words"));
    auto* separate = MakeCheck(this, kIdSeparate, "Display words on &separate line");
    page->addWidget(separate);

    QGroupBox* numbering = new QGroupBox(QStringLiteral("Page numbering"), this);
    auto* grid = new QGridLayout(numbering);
    auto* automatic = MakeRadio(numbering, kIdAutomatic, "&Automatic");
    auto* startAt = MakeRadio(numbering, kIdStartAt, "S&tart at");
    auto* choice = new QButtonGroup(numbering);
    choice->addButton(automatic);
    choice->addButton(startAt);
    auto* start = new CDigitEdit(numbering);
    SetControlId(start, kIdStartEdit);
    grid->addWidget(automatic, 0, 0);
    grid->addWidget(startAt, 1, 0);
    grid->addWidget(start, 1, 1);
    page->addWidget(numbering);
    page->addStretch(1);

    // Print types 4 and 5 show the box but lock it. In the other case it is only hidden and stays
    // enabled, so DoDataExchange goes on carrying its value through unchanged.
    if (m_printType == 4 || m_printType == 5) {
        separate->setEnabled(false);
    } else if (m_alternateForm && m_printType == 3) {
        separate->hide();
    }
    for (QWidget* control : std::initializer_list<QWidget*>{columns, font, size, Control<QCheckBox>(kIdHits),
                                                             separate, start})
        WatchControl(control);
    // Either radio button also opens or closes the number field, which has a meaning only with
    // "Start at".
    for (QRadioButton* radio : {automatic, startAt})
        WatchControl(radio, [this] {
            Control<CDigitEdit>(kIdStartEdit)->setEnabled(Control<QRadioButton>(kIdStartAt)->isChecked());
        });
}

bool CWordIndexPage::DoDataExchange(bool save)
{
    auto* columns = Control<QComboBox>(kIdColumns);
    auto* size = Control<CWiPitchCombo>(kIdSize);
    auto* separate = Control<QCheckBox>(kIdSeparate);
    auto* start = Control<CDigitEdit>(kIdStartEdit);
    if (save) {
        // With nothing selected the member keeps its value. A setup with 12 columns shows an empty
        // selection and is saved as 12 again unless the user picks an entry.
        if (columns->currentIndex() >= 0)
            m_columns = columns->currentIndex() + 1;
        Control<CFontCombo>(kIdFont)->ReadFont(m_font);
        m_pitch = size->Pitch();
        m_hits = Control<QCheckBox>(kIdHits)->isChecked();
        // The tick in a locked box is forced, not chosen, so it is not read.
        if (separate->isEnabled())
            m_separate = separate->isChecked();
        // Automatic numbering is held as -1; any other value is the first page number.
        m_numbering = Control<QRadioButton>(kIdAutomatic)->isChecked() ? -1 : start->Value();
        return true;
    }
    columns->setCurrentIndex(m_columns >= 1 && m_columns <= 10 ? m_columns - 1 : -1);
    Control<CFontCombo>(kIdFont)->SelectFont(m_font);
    // A stored pitch of 0 is shown as 6.
    size->SetPitch(m_pitch == 0 ? 6 : m_pitch);
    Control<QCheckBox>(kIdHits)->setChecked(m_hits);
    separate->setChecked((m_printType == 4 || m_printType == 5) ? true : m_separate);
    const bool automatic = m_numbering == -1;
    Control<QRadioButton>(kIdAutomatic)->setChecked(automatic);
    Control<QRadioButton>(kIdStartAt)->setChecked(!automatic);
    // The -1 of automatic numbering is not put into the field; it shows 0 and is disabled.
    start->SetValue(automatic ? 0 : m_numbering);
    start->setEnabled(!automatic);
    return true;
}

// Font and pitch exist in every setup and are always written; the other values only go to a
// word-index setup. The pitch is checked last, against the number of columns just stored.
void CWordIndexPage::Store()
{
    m_setup->szWordIndexFont = m_font;
    m_setup->nWordIndexPitch = m_pitch;
    if (CWordIndexPS* wi = WordIndexSetup()) {
        wi->nColumns = m_columns;
        wi->bIncludeHits = m_hits;
        // A locked box leaves the setup's own value as it was.
        if (auto* separate = Control<QCheckBox>(kIdSeparate); separate == nullptr || separate->isEnabled())
            wi->bWordsSeparate = m_separate;
        wi->nPageNumbering = m_numbering;
    }
    // With 10 columns and a pitch of 9 the limit is 7: the user is told, with no choice but OK,
    // and 7 is stored.
    const int32_t most = MaxPitchForColumns(m_columns);
    if (m_pitch > most) {
        char text[160];
        // The first text is for 8 columns, the only count in use here that takes "an".
        std::snprintf(text, sizeof text,
                      m_columns == 8 ? "For an %d-column layout, font pitch cannot exceed %d.\nThe pitch will be changed."
                                     : "For a %d-column layout, font pitch cannot exceed %d.\nThe pitch will be changed.",
                      static_cast<int>(m_columns), static_cast<int>(most));
        std::unique_ptr<QMessageBox> box = CreateReportBox(text, kMbOk | kMbIconExclamation, this);
        RunModal(*box);
        // Member, setup and size box are corrected together; a box left at the old pitch would
        // bring it back at the next save.
        m_pitch = most;
        m_setup->nWordIndexPitch = most;
        if (auto* size = Control<CWiPitchCombo>(kIdSize))
            size->SetPitch(most);
    }
}

// ---- word-index numbering -------------------------------------------------------

CWINumberingPage::CWINumberingPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType)
    : CNumberingPage(setup, sheet, printType, true)
{
}

// ---- annotations -----------------------------------------------------------------

CAnnotationPage::CAnnotationPage(CBasePS* setup, CTxPageSetupSheet* sheet, bool alternateForm, bool exhibitForm,
                                 IAnnotationIssueSource* source)
    : CTxSetupPage(setup, sheet, exhibitForm ? 9110 : 9109, "Annotations", kHelpTopic),
      m_alternateForm(alternateForm),
      m_exhibitForm(exhibitForm),
      m_footerShown(alternateForm && !(exhibitForm && setup->nCondensed != 0)),
      m_source(source)
{
    // Used when the setup is not a transcript one. Store then writes nothing, so these defaults
    // stay on the page.
    const CTxPS defaults{CHdrFtr()};
    const CTxPS& tx = TxSetup() != nullptr ? *TxSetup() : defaults;
    m_display = tx.nAnnotColorPrint;
    m_mode = tx.nAnnotPrintMode;
    m_quickMarks = tx.nPrintQuickmarks;
    m_noIssues = tx.nIncludeNoIssues;
    // The footer choice is offered only in the alternate form, and not for exhibits with a
    // condensed setup. Where it is not offered the value is 0, and Store writes that 0 to the
    // setup.
    m_footer = m_footerShown ? tx.nDisplayAnnotationsInFooter : 0;
    m_issues = tx.selectedIssues;
    // A sheet that fixes the mode overrides the stored one, and Store then writes highlight.
    if (m_sheet->IsAnnotationModeFixed())
        m_mode = kModeHighlight;
}

void CAnnotationPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    page->addWidget(MakeCheck(this, kIdDisplay, "&Display Annotations"));
    auto* form = new QFormLayout;
    auto* mode = new QComboBox(this);
    SetControlId(mode, kIdMode);
    // The position of a text in the list is its mode number, so the texts must keep their order.
    const QStringList modes = QString::fromUtf8(kModeTexts).split('|', Qt::SkipEmptyParts);
    for (int i = 0; i < modes.size(); ++i) {
        if (i == kModeBold && m_sheet->OmitBoldAnnotationMode())
            continue;
        // The mode number travels as item data because leaving out bold moves the later entries up
        // by one: list index and mode then differ.
        mode->addItem(modes[i], i);
    }
    form->addRow(QStringLiteral("Dis&play:"), mode);
    page->addLayout(form);
    page->addWidget(MakeCheck(this, kIdQuickMarks, "Include &Quick Marks"));
    page->addWidget(MakeCheck(this, kIdNoIssues, "Include Annotations with &no Issues"));
    auto* footer = MakeCheck(this, kIdFooter, "Display Annotations in &footer");
    footer->setVisible(m_footerShown);
    page->addWidget(footer);
    auto* select = new QPushButton(QStringLiteral("&Select Issues..."), this);
    SetControlId(select, kIdSelectIssues);
    page->addWidget(select, 0, Qt::AlignLeft);
    page->addStretch(1);

    WatchControl(mode);
    WatchControl(Control<QCheckBox>(kIdQuickMarks));
    WatchControl(Control<QCheckBox>(kIdNoIssues));
    WatchControl(Control<QCheckBox>(kIdDisplay), [this] { OnDisplayChanged(); });
    WatchControl(footer, [this] { OnDisplayChanged(); });
    connect(select, &QPushButton::clicked, this, [this] { OnSelectIssues(); });
}

// Members and enabling are brought up to date first, so the sheet finds the new state when it is
// told.
void CAnnotationPage::OnDisplayChanged()
{
    m_display = Flag(Control<QCheckBox>(kIdDisplay));
    m_footer = m_footerShown ? Flag(Control<QCheckBox>(kIdFooter)) : 0;
    UpdateEnabling();
    m_sheet->AnnotationPageChanged();
}

// The display box governs the other controls. The mode list also needs a sheet that does not fix
// the mode.
void CAnnotationPage::UpdateEnabling()
{
    const bool on = Control<QCheckBox>(kIdDisplay)->isChecked();
    for (int id : {kIdSelectIssues, kIdQuickMarks, kIdNoIssues, kIdFooter})
        FindChildById(this, id)->setEnabled(on);
    Control<QComboBox>(kIdMode)->setEnabled(on && !m_sheet->IsAnnotationModeFixed());
}

// Turning the footer on turns the display of annotations on too, since one needs the other;
// turning it off leaves the display alone. From display 0 and footer 0, on gives 1 and 1, and off
// then gives 1 and 0. Where the footer is not offered it stays 0.
void CAnnotationPage::SetFooterDisplay(bool on)
{
    const bool display = on ? true : m_display != 0;
    const int32_t footer = on && m_footerShown ? 1 : 0;
    // A call that changes nothing returns here, so the page is not marked as modified.
    if ((m_display != 0) == display && m_footer == footer)
        return;
    m_display = display ? 1 : 0;
    m_footer = footer;
    // Before the controls exist the members are enough, as the page fills its controls from them.
    if (IsInitialised()) {
        UpdateData(false);
    }
    MarkModified();
}

// The source edits m_issues in place, but the setup sees the choice only after Store. Without a
// source the button does nothing.
void CAnnotationPage::OnSelectIssues()
{
    if (m_source == nullptr)
        return;
    if (m_source->SelectIssues(m_issues, this))
        MarkModified();
}

bool CAnnotationPage::DoDataExchange(bool save)
{
    auto* mode = Control<QComboBox>(kIdMode);
    if (save) {
        m_display = Flag(Control<QCheckBox>(kIdDisplay));
        // Nothing is selected when the stored mode is missing from the list, such as bold on a
        // sheet that omits it; the stored mode is then kept.
        if (mode->currentIndex() >= 0)
            m_mode = mode->currentData().toInt();
        m_quickMarks = Flag(Control<QCheckBox>(kIdQuickMarks));
        m_noIssues = Flag(Control<QCheckBox>(kIdNoIssues));
        m_footer = m_footerShown ? Flag(Control<QCheckBox>(kIdFooter)) : 0;
        return true;
    }
    Control<QCheckBox>(kIdDisplay)->setChecked(m_display != 0);
    // Looked up by mode number, not by position, to match the item data set in OnInitDialog.
    mode->setCurrentIndex(mode->findData(m_sheet->IsAnnotationModeFixed() ? kModeHighlight : m_mode));
    Control<QCheckBox>(kIdQuickMarks)->setChecked(m_quickMarks != 0);
    Control<QCheckBox>(kIdNoIssues)->setChecked(m_noIssues != 0);
    Control<QCheckBox>(kIdFooter)->setChecked(m_footer != 0);
    // Called directly because a box set to the state it already has sends no signal.
    UpdateEnabling();
    return true;
}

void CAnnotationPage::Store()
{
    CTxPS* tx = TxSetup();
    if (tx == nullptr)
        return;
    tx->nAnnotColorPrint = m_display;
    tx->nAnnotPrintMode = m_mode;
    tx->nPrintQuickmarks = m_quickMarks;
    tx->nIncludeNoIssues = m_noIssues;
    tx->nDisplayAnnotationsInFooter = m_footer;
    tx->selectedIssues = m_issues;
}

// ---- scaling --------------------------------------------------------------------

CScalingPage::CScalingPage(CBasePS* setup, CTxPageSetupSheet* sheet)
    : CTxSetupPage(setup, sheet, 750, "Scaling", kHelpTopic, "/Print_Page_Setup.htm#Scaling"),
      m_zoom(setup->nZoomPercent)
{
}

void CScalingPage::OnInitDialog()
{
    auto* page = new QVBoxLayout(this);
    auto* bestFit = MakeRadio(this, kIdBestFit, "&Best Fit");
    auto* normal = MakeRadio(this, kIdNormal, "&Normal");
    auto* zoom = MakeRadio(this, kIdZoom, "&Zoom");
    auto* choice = new QButtonGroup(this);
    for (QRadioButton* radio : {bestFit, normal, zoom})
        choice->addButton(radio);
    auto* list = new QComboBox(this);
    SetControlId(list, kIdZoomList);
    // Editable, so percents outside the list can be typed; DoDataExchange checks them.
    list->setEditable(true);
    for (const char* entry : {"25 %", "50 %", "75 %", "100 %", "200 %", "400 %"})
        list->addItem(QString::fromUtf8(entry));
    // A stored percent that the list lacks is added at its end: 110 appears as "110 %" after "400
    // %". Best fit, stored as 0, has no entry.
    if (m_zoom != 0) {
        const QString own = QString::number(m_zoom) + QStringLiteral(" %");
        if (list->findText(own) < 0)
            list->addItem(own);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(zoom);
    row->addWidget(list, 1);
    page->addWidget(bestFit);
    page->addWidget(normal);
    page->addLayout(row);
    page->addStretch(1);
    WatchControl(list);
    for (QRadioButton* radio : {bestFit, normal, zoom})
        WatchControl(radio, [this] { UpdateEnabling(); });
}

void CScalingPage::UpdateEnabling()
{
    Control<QComboBox>(kIdZoomList)->setEnabled(Control<QRadioButton>(kIdZoom)->isChecked());
}

// One number holds all three choices: 0 is best fit, 100 is normal and anything else is a zoom. A
// 100 typed under Zoom therefore comes back as Normal.
bool CScalingPage::DoDataExchange(bool save)
{
    auto* list = Control<QComboBox>(kIdZoomList);
    if (save) {
        if (Control<QRadioButton>(kIdBestFit)->isChecked()) {
            m_zoom = 0;
        } else if (Control<QRadioButton>(kIdNormal)->isChecked()) {
            m_zoom = 100;
        } else if (Control<QRadioButton>(kIdZoom)->isChecked()) {
            // Read into a local first, so a refused entry leaves m_zoom as it was.
            int32_t zoom = 0;
            if (!ParseZoom(list->currentText(), zoom) || zoom < kMinZoom || zoom > kMaxZoom)
                return RefuseValue(list, "Please enter an integer between " + std::to_string(kMinZoom) + " and " +
                                             std::to_string(kMaxZoom) + ".");
            m_zoom = zoom;
        }
        return true;
    }
    Control<QRadioButton>(kIdBestFit)->setChecked(m_zoom == 0);
    Control<QRadioButton>(kIdNormal)->setChecked(m_zoom == 100);
    Control<QRadioButton>(kIdZoom)->setChecked(m_zoom != 0 && m_zoom != 100);
    // Best fit has no percent to show, so the list keeps its text.
    if (m_zoom != 0)
        list->setCurrentText(QString::number(m_zoom) + QStringLiteral(" %"));
    UpdateEnabling();
    return true;
}

// The percent belongs to every setup, so no cast is needed. CVTPrintHandler reads the same field,
// with 0 as best fit there too.
void CScalingPage::Store()
{
    m_setup->nZoomPercent = m_zoom;
}
