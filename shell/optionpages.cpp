/*
 * Builds three option pages from Qt widgets and moves values between those widgets, a working copy
 * held by each page and the records of COptionsController. The two display pages copy their record
 * in the constructor, while the PDF page loads its fields on initialisation, or in Apply if it was
 * never initialised. EnsureInitialised leads through OnInitDialog and UpdateData(false) to
 * DoDataExchange, which fills the widgets; from then on click handlers change the copy and refresh
 * the controls that depend on it. UpdateData(true) has to run before Apply, because Apply writes
 * the copy without looking at the widgets; the PDF page does both in OnPageOK. Numbers are read in
 * two ways: ParseInt refuses stray text, LeadingInt takes what it can.
 */
#include "shell/optionpages.h"

#include "base/sdexception.h"
#include "shellbase/helpers.h"
#include "util/messagebox.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// The framework's exclamation style for refused entries.
constexpr unsigned kMessageBoxIconExclamation = 0x30;

// Returns the pointer it was given with its own type, so a control can be created, numbered and
// stored in a member in one expression. The caller names the Qt parent in the constructor call,
// and that parent owns the control; the page members are plain references to it.
template <class Control>
Control* MakeControl(Control* control, int id)
{
    SetControlId(control, id);
    return control;
}

// Frame ids such as 25198 and 25199 occur on more than one page, so an id identifies a control
// only within its page.
QGroupBox* MakeFrame(const char* text, int id, QWidget* parent)
{
    auto* frame = new QGroupBox(QString::fromLatin1(text), parent);
    SetControlId(frame, id);
    return frame;
}

// The text as a whole decimal integer (blanks around it allowed); nothing
// for anything else or a value beyond 32 bits.
std::optional<int32_t> ParseInt(const std::string& text)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    // Without this test an empty text would pass as 0: strtol converts nothing, returns 0 and
    // leaves the end pointer on the terminator, just as after a complete number.
    if (*begin == '\0')
        return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    // "12 " gives 12, while "12x" and "1.5" stop before the end and give nothing. Where long has
    // 32 bits, ERANGE catches values that are too large; where it has 64 bits, the two comparisons
    // do.
    if (*end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The leading number of a text, as the platform's atoi reads it (0 when
// there is none), kept within 32 bits.
int32_t LeadingInt(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // strtol already stops at the limits of long, and the clamp narrows that to 32 bits before the
    // cast. "300 dpi" gives 300, "abc" gives 0 and "99999999999" gives 2147483647.
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

void FocusOn(QWidget* control)
{
    if (control != nullptr)
        control->setFocus(Qt::OtherFocusReason);
}

// The framework's integer exchange with its range check: false (the user
// told, the focus on the edit) when the text is no integer or out of range.
bool ExchangeIntInRange(QLineEdit* edit, int32_t& value, int32_t low, int32_t high)
{
    // The value is assigned only after both tests pass, so a refused entry leaves the caller's
    // number as it was. A number beyond 32 bits gets the first message, not the one with the
    // range, because ParseInt returns nothing for it.
    const std::optional<int32_t> read = ParseInt(FromQString(edit->text()));
    if (!read) {
        MessageBoxTypeF(kMessageBoxIconExclamation, "Please enter an integer.");
        FocusOn(edit);
        return false;
    }
    if (*read < low || *read > high) {
        MessageBoxTypeF(kMessageBoxIconExclamation, "Please enter an integer between %d and %d.", low, high);
        FocusOn(edit);
        return false;
    }
    value = *read;
    return true;
}

}  // namespace

// ---- the page base -------------------------------------------------------------

COptionPage::COptionPage(int templateId, std::string title, uint32_t helpTopic)
    : m_strTitle(std::move(title)), m_nHelpTopic(helpTopic)
{
    // The dialog template number serves as the page's own control id.
    SetDlgCtrlID(templateId);
    setWindowTitle(ToQString(m_strTitle));
}

// Calls a virtual method, so it has to run on a fully constructed page; from the base constructor
// the derived OnInitDialog would not be reached.
void COptionPage::EnsureInitialised()
{
    if (m_bInitialised)
        return;
    // Set before the call, so that a nested call during initialisation returns at once instead of
    // filling the controls again.
    m_bInitialised = true;
    OnInitDialog();
}

// The fixed entry point for both directions; the derived page's DoDataExchange does the work and
// decides whether a value is refused.
bool COptionPage::UpdateData(bool save)
{
    return DoDataExchange(save);
}

void COptionPage::OnHelp()
{
    ShowHelpTopic(m_nHelpTopic);
}

// ---- transcript display ------------------------------------------------------------

namespace {

// One row for each bolding button: its control id, its caption and the BoldMode value it stands
// for.
struct BoldingButton {
    int id;
    const char* text;
    int32_t mode;
};
// Rows are in screen order and the modes are not: the second button, "Questions only", stores 3.
// The row index is also the index into m_bolding, so the table and that array must keep the same
// length.
constexpr std::array<BoldingButton, 5> kBoldingButtons = {{
    {CTranscriptDisplayOptsPage::kIdNoBolding, "No bolding", 0},
    {CTranscriptDisplayOptsPage::kIdQuestionsOnly, "Questions only", 3},
    {CTranscriptDisplayOptsPage::kIdAnswersOnly, "Answers only", 1},
    {CTranscriptDisplayOptsPage::kIdQuestionsAndAnswers, "Questions and answers only", 4},
    {CTranscriptDisplayOptsPage::kIdAllText, "All text", 2},
}};

}  // namespace

CTranscriptDisplayOptsPage::CTranscriptDisplayOptsPage(QWidget* parent)
    : COptionPage(kTemplateId, "Transcript", kHelpTopic)
{
    // The base constructor takes no parent, so the page is attached here. Qt hides a widget when
    // it is given a new parent, so it has to be shown afterwards.
    setParent(parent);
    // Without a controller the copy keeps its default-constructed values and the page can still be
    // built.
    if (COptionsController* controller = COptionsController::GetInstance())
        m_options = *controller->GetTranscriptDisplayOptions();

    auto* layout = new QVBoxLayout(this);
    QGroupBox* bolding = MakeFrame("Transcript Bolding", kIdBoldingFrame, this);
    auto* boldingLayout = new QVBoxLayout(bolding);
    for (size_t i = 0; i < kBoldingButtons.size(); ++i) {
        const BoldingButton& button = kBoldingButtons[i];
        // Checked by the page itself, never by Qt's own exclusivity.
        m_bolding[i] = MakeControl(new QRadioButton(QString::fromLatin1(button.text), bolding), button.id);
        // Qt refuses to uncheck the checked button of an exclusive group, which would stop
        // CheckBoldingButtons from setting each button by itself.
        m_bolding[i]->setAutoExclusive(false);
        boldingLayout->addWidget(m_bolding[i]);
        const int id = button.id;
        // setChecked does not emit clicked, so the handler can set the buttons again without
        // calling itself.
        connect(m_bolding[i], &QRadioButton::clicked, this, [this, id] { OnBoldingClicked(id); });
    }
    layout->addWidget(bolding);

    QGroupBox* timestamps = MakeFrame("Transcript Timestamps", kIdTimestampFrame, this);
    auto* timestampLayout = new QVBoxLayout(timestamps);
    m_timestamps = MakeControl(new QCheckBox(QStringLiteral("Show timestamps if available"), timestamps), kIdTimestamps);
    m_reporter = MakeControl(new QCheckBox(QStringLiteral("Use court reporter settings if present"), timestamps),
                             kIdReporterSettings);
    timestampLayout->addWidget(m_timestamps);
    timestampLayout->addWidget(m_reporter);
    layout->addWidget(timestamps);

    QGroupBox* print = MakeFrame("Print Settings", kIdPrintFrame, this);
    auto* printLayout = new QVBoxLayout(print);
    m_pageLine = MakeControl(
        new QCheckBox(QStringLiteral("Include page and line numbers from the transcript"), print), kIdPageLine);
    m_citation = MakeControl(new QCheckBox(QStringLiteral("Include citation"), print), kIdCitation);
    printLayout->addWidget(m_pageLine);
    printLayout->addWidget(m_citation);
    layout->addWidget(print);
    layout->addStretch(1);
}

void CTranscriptDisplayOptsPage::OnInitDialog()
{
    COptionPage::OnInitDialog();
    // The bolding buttons are not part of DoDataExchange, so they are set separately here, from
    // the mode in the copy.
    CheckBoldingButtons();
}

bool CTranscriptDisplayOptsPage::DoDataExchange(bool save)
{
    // Pairs each box with its field, so one loop serves both directions. A new check box needs an
    // entry here, or it is neither filled nor read.
    const std::pair<QCheckBox*, bool*> checks[] = {{m_timestamps, &m_options.ShowTimeStamps},
                                                   {m_reporter, &m_options.UseReporterSettings},
                                                   {m_pageLine, &m_options.IncludePageLine},
                                                   {m_citation, &m_options.IncludeCitation}};
    for (const auto& [box, field] : checks) {
        if (save)
            *field = box->isChecked();
        else
            box->setChecked(*field);
    }
    return true;
}

// Changes the copy at once, without waiting for a data exchange. An id that is not in the table
// leaves the mode unchanged.
void CTranscriptDisplayOptsPage::OnBoldingClicked(int id)
{
    for (const BoldingButton& button : kBoldingButtons)
        if (button.id == id)
            m_options.BoldMode = button.mode;
    // Needed even when the mode stays the same: without exclusivity, clicking the checked button
    // unchecks it, and this checks it again.
    CheckBoldingButtons();
}

// Compares modes, not positions: with BoldMode 4 the fourth button is checked and the others are
// cleared. A mode missing from the table leaves them all unchecked.
void CTranscriptDisplayOptsPage::CheckBoldingButtons()
{
    for (size_t i = 0; i < kBoldingButtons.size(); ++i)
        m_bolding[i]->setChecked(kBoldingButtons[i].mode == m_options.BoldMode);
}

// Writes the copy as it stands, so box changes made since the last UpdateData(true) are not
// included. Without a controller nothing is written.
void CTranscriptDisplayOptsPage::Apply()
{
    if (COptionsController* controller = COptionsController::GetInstance())
        controller->GetTranscriptDisplayOptions()->SetIfChanged(m_options);
}

// ---- word-index display ------------------------------------------------------------

CWordIndexDisplayOptsPage::CWordIndexDisplayOptsPage(QWidget* parent)
    : COptionPage(kTemplateId, "Word Index", kHelpTopic)
{
    setParent(parent);
    if (COptionsController* controller = COptionsController::GetInstance())
        m_options = *controller->GetWordIndexDisplayOptions();
    // The line count is kept apart from the copy while the page is edited, and Apply puts it back.
    // It changes only when the exchange accepts the text.
    m_nLines = m_options.NumLines;

    auto* layout = new QVBoxLayout(this);
    QGroupBox* preview = MakeFrame("Preview", kIdPreviewFrame, this);
    auto* previewLayout = new QGridLayout(preview);
    m_preview = MakeControl(new QCheckBox(QStringLiteral("Show Preview"), preview), kIdShowPreview);
    m_qaPair = MakeControl(new QRadioButton(QStringLiteral("QA Pair"), preview), kIdQaPair);
    m_byLines = MakeControl(new QRadioButton(QString(), preview), kIdByLines);
    // With exclusivity off, a click may leave both radio buttons checked or both clear until
    // UpdateControls sets them from PreviewByQA.
    m_qaPair->setAutoExclusive(false);
    m_byLines->setAutoExclusive(false);
    m_lines = MakeControl(new QLineEdit(preview), kIdLines);
    m_lines->setMaximumWidth(48);
    m_linesLabel = MakeControl(new QLabel(QStringLiteral("Number of lines above\nand below"), preview), kIdLinesLabel);
    previewLayout->addWidget(m_preview, 0, 0, 1, 3);
    previewLayout->addWidget(m_qaPair, 1, 0, 1, 3);
    previewLayout->addWidget(m_byLines, 2, 0);
    previewLayout->addWidget(m_lines, 2, 1);
    previewLayout->addWidget(m_linesLabel, 2, 2);
    previewLayout->setColumnStretch(2, 1);
    layout->addWidget(preview);

    QGroupBox* display = MakeFrame("Display Word Index", kIdDisplayFrame, this);
    auto* displayLayout = new QVBoxLayout(display);
    m_transcripts = MakeControl(new QCheckBox(QStringLiteral("Transcripts"), display), kIdTranscripts);
    m_documents = MakeControl(new QCheckBox(QStringLiteral("Documents"), display), kIdDocuments);
    displayLayout->addWidget(m_transcripts);
    displayLayout->addWidget(m_documents);
    layout->addWidget(display);
    layout->addStretch(1);

    connect(m_qaPair, &QRadioButton::clicked, this, [this] { OnQaPair(); });
    connect(m_byLines, &QRadioButton::clicked, this, [this] { OnByLines(); });
    connect(m_preview, &QCheckBox::clicked, this, [this] { OnShowPreview(); });
}

void CWordIndexDisplayOptsPage::OnInitDialog()
{
    COptionPage::OnInitDialog();
    // Must follow the base call: the exchange fills the boxes and the edit, but the radio buttons
    // and the enabled states come from here.
    UpdateControls();
}

bool CWordIndexDisplayOptsPage::DoDataExchange(bool save)
{
    // PreviewByQA is missing on purpose from this list, since the click handlers write it straight
    // into the copy.
    const std::pair<QCheckBox*, bool*> checks[] = {{m_preview, &m_options.ShowPreview},
                                                   {m_transcripts, &m_options.TranscriptWIDisplay},
                                                   {m_documents, &m_options.DocumentWIDisplay}};
    for (const auto& [box, field] : checks) {
        if (save)
            *field = box->isChecked();
        else
            box->setChecked(*field);
    }
    if (!save) {
        m_lines->setText(QString::number(m_nLines));
        return true;
    }
    // The boxes have been read by now, so a refused line count still leaves their new values in
    // the copy while m_nLines keeps its earlier number.
    return ExchangeIntInRange(m_lines, m_nLines, kMinLines, kMaxLines);
}

// Corrects the edit only; m_nLines follows at the next UpdateData(true). "0" and "abc" become 1,
// "25" becomes 10, and "7 lines" becomes 7.
void CWordIndexDisplayOptsPage::ClampLinesText()
{
    const int32_t lines = std::clamp<int32_t>(LeadingInt(FromQString(m_lines->text())), kMinLines, kMaxLines);
    m_lines->setText(QString::number(lines));
}

void CWordIndexDisplayOptsPage::OnQaPair()
{
    m_options.PreviewByQA = true;
    // The exchange checks the edit even while it is disabled. Bringing the text into range before
    // disabling it keeps the user from being refused over a field that cannot be edited.
    ClampLinesText();
    UpdateControls();
}

void CWordIndexDisplayOptsPage::OnByLines()
{
    m_options.PreviewByQA = false;
    ClampLinesText();
    UpdateControls();
}

void CWordIndexDisplayOptsPage::OnShowPreview()
{
    // The click has already toggled the box, so flipping the copy brings the two level, provided
    // they agreed before. UpdateControls then sets the box from the copy, which has the final say.
    m_options.ShowPreview = !m_options.ShowPreview;
    ClampLinesText();
    UpdateControls();
}

void CWordIndexDisplayOptsPage::UpdateControls()
{
    const bool preview = m_options.ShowPreview;
    m_preview->setChecked(preview);
    m_qaPair->setEnabled(preview);
    m_byLines->setEnabled(preview);
    m_linesLabel->setEnabled(preview);
    // The edit needs both conditions: with the preview on and QA pairs chosen, the radio buttons
    // and the label are enabled but the edit is not.
    m_lines->setEnabled(preview && !m_options.PreviewByQA);
    m_qaPair->setChecked(m_options.PreviewByQA);
    m_byLines->setChecked(!m_options.PreviewByQA);
}

void CWordIndexDisplayOptsPage::Apply()
{
    // m_nLines holds the last accepted count, so the text of a refused entry does not reach the
    // record.
    m_options.NumLines = m_nLines;
    if (COptionsController* controller = COptionsController::GetInstance())
        controller->GetWordIndexDisplayOptions()->SetIfChanged(m_options);
}

// ---- PDF options -------------------------------------------------------------------

namespace {

// Must stay in ascending order, because FillResolutionCombo finds the place for an unlisted value
// by the first larger entry.
constexpr std::array<int32_t, 4> kResolutions = {72, 96, 150, 300};

// The image formats offered for one colour format. A format's position in the list is the number
// kept in m_nImageFormat.
struct FormatEntry {
    int32_t color;
    std::vector<const char*> formats;
};
// Reordering the texts would change the meaning of stored numbers: for monochrome, 1 selects "LZW
// compression" and 2 "PackBits compression".
const std::array<FormatEntry, 3> kTiffFormats = {{
    {CPdfOptionsDlg::kColor, {"24 bit RGB"}},
    {CPdfOptionsDlg::kGrayscale, {"8 bit grayscale"}},
    {CPdfOptionsDlg::kMonochrome, {"CCITT Group 4 fax", "LZW compression", "PackBits compression"}},
}};

}  // namespace

// Only builds and connects the controls; unlike the display pages it reads no record here. The
// type, colour, format and resolution lists stay empty until OnInitDialog.
CPdfOptionsDlg::CPdfOptionsDlg(bool flag, QWidget* parent)
    : COptionPage(kTemplateId, "Save As", kHelpTopic), m_bFlag(flag)
{
    setParent(parent);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Save As Options for 4.0 Bundle PDF Files"), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_raw = MakeControl(new QRadioButton(QStringLiteral("Convert scanned PDFs using raw image extraction"), group),
                        kIdRawExtraction);
    m_print = MakeControl(new QRadioButton(QStringLiteral("Convert text-generated PDFs by printing to file"), group),
                          kIdPrintToFile);
    // The group makes the two buttons exclusive, so no handler has to uncheck the other one. The
    // ids 0 and 1 match the values of m_nMethod.
    m_method = new QButtonGroup(this);
    m_method->addButton(m_raw, 0);
    m_method->addButton(m_print, 1);
    groupLayout->addWidget(m_raw);
    groupLayout->addWidget(m_print);

    auto* grid = new QGridLayout;
    m_typeLabel = new QLabel(QStringLiteral("&Image type:"), group);
    m_type = MakeControl(new QComboBox(group), kIdImageType);
    m_colorLabel = new QLabel(QStringLiteral("&Color format:"), group);
    m_color = MakeControl(new QComboBox(group), kIdColorFormat);
    m_resolutionLabel = new QLabel(QStringLiteral("I&mage resolution:"), group);
    m_resolution = MakeControl(new QComboBox(group), kIdResolution);
    m_resolution->setEditable(true);
    m_formatLabel = MakeControl(new QLabel(QStringLiteral("Image &format:"), group), kIdFormatLabel);
    m_format = MakeControl(new QComboBox(group), kIdImageFormat);
    m_quality = MakeControl(new QLineEdit(group), kIdQuality);
    m_typeLabel->setBuddy(m_type);
    m_colorLabel->setBuddy(m_color);
    m_resolutionLabel->setBuddy(m_resolution);
    grid->addWidget(m_typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1);
    grid->addWidget(m_colorLabel, 1, 0);
    grid->addWidget(m_color, 1, 1);
    grid->addWidget(m_resolutionLabel, 2, 0);
    grid->addWidget(m_resolution, 2, 1);
    grid->addWidget(m_formatLabel, 3, 0);
    // The format list and the quality edit share one grid cell; ShowTypeControls shows one and
    // hides the other.
    grid->addWidget(m_format, 3, 1);
    grid->addWidget(m_quality, 3, 1);
    grid->setColumnStretch(1, 1);
    groupLayout->addLayout(grid);
    layout->addWidget(group);
    layout->addStretch(1);

    // activated reports a choice by the user, not setCurrentIndex, so refilling the lists from
    // code does not run these handlers.
    connect(m_type, &QComboBox::activated, this, [this] { OnImageTypeChanged(); });
    connect(m_color, &QComboBox::activated, this, [this] { OnColorFormatChanged(); });
    connect(m_format, &QComboBox::activated, this, [this] { OnImageFormatChanged(); });
    connect(m_raw, &QRadioButton::clicked, this, [this] { OnMethodClicked(0); });
    connect(m_print, &QRadioButton::clicked, this, [this] { OnMethodClicked(1); });
}

// Leaves the fields at their present values, at first the defaults from the class, when there is
// no controller or no record.
void CPdfOptionsDlg::LoadFromController()
{
    COptionsController* controller = COptionsController::GetInstance();
    pub4compat::CPdfExportOptions* options = controller != nullptr ? controller->GetPdfExportOptions(m_bFlag) : nullptr;
    if (options == nullptr)
        return;
    m_nMethod = options->PdfMethod;
    m_nImageType = options->PdfImageType;
    m_nImageFormat = options->PdfImageFormat;
    m_nResolution = options->PdfImageResolution;
    m_nColorFormat = options->PdfColorFormat;
    m_nJpegQuality = options->PdfJpegQuality;
}

void CPdfOptionsDlg::OnInitDialog()
{
    LoadFromController();
    // The texts have to be made before the base call, whose exchange copies them into the edits.
    m_strResolution = std::to_string(m_nResolution);
    m_strQuality = std::to_string(m_nJpegQuality);
    COptionPage::OnInitDialog();

    m_type->clear();
    m_type->addItem(QStringLiteral("JPEG"));
    m_type->addItem(QStringLiteral("TIFF"));
    m_type->setCurrentIndex(m_nImageType == kTypeTiff ? 1 : 0);
    // The order matters: filling the colours may change m_nColorFormat, the format list is chosen
    // by that colour, and ShowTypeControls checks the format against the filled list.
    FillColorCombo();
    if (m_nImageType == kTypeTiff)
        FillFormatCombo();
    FillResolutionCombo();
    m_quality->setText(QString::number(m_nJpegQuality));
    ShowTypeControls();
    ReadColorFromCombo();
    EnableControls();
}

// Moves the two numbers as plain text and refuses nothing, so the user can leave the page with a
// bad entry. OnPageOK converts and checks them.
bool CPdfOptionsDlg::DoDataExchange(bool save)
{
    if (save) {
        m_strResolution = FromQString(m_resolution->currentText());
        m_strQuality = FromQString(m_quality->text());
        m_nMethod = m_print->isChecked() ? 1 : 0;
    } else {
        m_resolution->setEditText(ToQString(m_strResolution));
        m_quality->setText(ToQString(m_strQuality));
        (m_nMethod == 1 ? m_print : m_raw)->setChecked(true);
    }
    return true;
}

void CPdfOptionsDlg::FillColorCombo()
{
    m_color->clear();
    // The colour number travels as item data, since the second entry means monochrome for TIFF and
    // grayscale for JPEG.
    m_color->addItem(QStringLiteral("Color"), kColor);
    if (m_nImageType == kTypeTiff)
        m_color->addItem(QStringLiteral("Monochrome"), kMonochrome);
    else
        m_color->addItem(QStringLiteral("Grayscale"), kGrayscale);
    // Either second colour selects entry 1, and the field is then changed to match. Going from
    // TIFF with monochrome (2) to JPEG selects "Grayscale" and sets the field to 1.
    m_color->setCurrentIndex(m_nColorFormat == kGrayscale || m_nColorFormat == kMonochrome ? 1 : 0);
    // What one type calls its second colour the other does not offer.
    if (m_nImageType != kTypeTiff && m_nColorFormat == kMonochrome)
        m_nColorFormat = kGrayscale;
    else if (m_nImageType == kTypeTiff && m_nColorFormat == kGrayscale)
        m_nColorFormat = kMonochrome;
}

void CPdfOptionsDlg::FillFormatCombo()
{
    m_format->clear();
    for (const FormatEntry& entry : kTiffFormats) {
        if (entry.color != m_nColorFormat)
            continue;
        for (const char* text : entry.formats)
            m_format->addItem(QString::fromLatin1(text));
        // A colour with a single format leaves no choice, so the index returns to 0. Going from
        // monochrome with format 2 to colour and back therefore ends at "CCITT Group 4 fax".
        if (entry.formats.size() == 1)
            m_nImageFormat = 0;
    }
    if (m_nImageFormat < 0 || m_nImageFormat >= m_format->count())
        m_nImageFormat = 0;
    // An empty list, for a colour without an entry in the table, gets no selection.
    m_format->setCurrentIndex(m_format->count() > 0 ? m_nImageFormat : -1);
}

void CPdfOptionsDlg::FillResolutionCombo()
{
    m_resolution->clear();
    bool listed = false;
    for (int32_t value : kResolutions) {
        // The current value, when it is none of the usual ones, takes its
        // place in ascending order.
        if (!listed && value > m_nResolution) {
            // For 200 the list becomes 72, 96, 150, 200, 300. For 150 nothing is inserted, because
            // the equal entry marks it as listed before 300 is reached.
            m_resolution->addItem(QString::number(m_nResolution));
            listed = true;
        }
        if (value == m_nResolution)
            listed = true;
        m_resolution->addItem(QString::number(value));
    }
    // Reached with the flag unset only when the value is larger than every usual one, such as 600,
    // which then goes last.
    if (!listed)
        m_resolution->addItem(QString::number(m_nResolution));
    // In an editable combo box, selecting the entry also puts its text into the edit, replacing
    // whatever was typed.
    m_resolution->setCurrentIndex(m_resolution->findText(QString::number(m_nResolution)));
}

// For TIFF the format list must be filled before this runs, because the index is checked against
// its count.
void CPdfOptionsDlg::ShowTypeControls()
{
    const bool tiff = m_nImageType == kTypeTiff;
    m_quality->setVisible(!tiff);
    m_format->setVisible(tiff);
    m_formatLabel->setText(tiff ? QStringLiteral("Image &format:") : QStringLiteral("Image quality:"));
    // The cast gives both branches a common type; QComboBox and QLineEdit pointers do not convert
    // to each other.
    m_formatLabel->setBuddy(tiff ? static_cast<QWidget*>(m_format) : m_quality);
    if (tiff && (m_nImageFormat < 0 || m_nImageFormat >= m_format->count())) {
        m_nImageFormat = 0;
        m_format->setCurrentIndex(m_format->count() > 0 ? 0 : -1);
    }
    FillResolutionCombo();
}

void CPdfOptionsDlg::ReadColorFromCombo()
{
    const int index = m_color->currentIndex();
    // With nothing selected the field keeps its colour, and only the adjustment to the image type
    // below applies.
    if (index >= 0)
        m_nColorFormat = m_color->itemData(index).toInt();
    if (m_nImageType != kTypeTiff && m_nColorFormat == kMonochrome)
        m_nColorFormat = kGrayscale;
    else if (m_nImageType == kTypeTiff && m_nColorFormat == kGrayscale)
        m_nColorFormat = kMonochrome;
}

// The image settings can be edited only for method 1, printing to file; their values are kept
// while they are disabled.
void CPdfOptionsDlg::EnableControls()
{
    const bool printing = m_nMethod == 1;
    for (QWidget* control : std::initializer_list<QWidget*>{m_type, m_typeLabel, m_color, m_colorLabel, m_resolution,
                                                           m_resolutionLabel, m_format, m_formatLabel, m_quality})
        control->setEnabled(printing);
}

void CPdfOptionsDlg::OnImageTypeChanged()
{
    // The resolution typed so far survives the list being refilled.
    if (const std::optional<int32_t> typed = ParseInt(FromQString(m_resolution->currentText())))
        m_nResolution = *typed;
    // The type must change before the lists are refilled, since each fill reads it. Text that is
    // no whole number was skipped above, so the previous resolution comes back into the edit.
    m_nImageType = m_type->currentIndex() == 1 ? kTypeTiff : kTypeJpeg;
    FillColorCombo();
    if (m_nImageType == kTypeTiff)
        FillFormatCombo();
    ShowTypeControls();
}

void CPdfOptionsDlg::OnColorFormatChanged()
{
    // Read first, because the format list is looked up by the colour field and not by the combo
    // box.
    ReadColorFromCombo();
    if (m_nImageType == kTypeTiff)
        FillFormatCombo();
}

void CPdfOptionsDlg::OnImageFormatChanged()
{
    // No selection gives index -1, which is stored as 0.
    m_nImageFormat = std::max(0, m_format->currentIndex());
}

void CPdfOptionsDlg::OnMethodClicked(int method)
{
    m_nMethod = method;
    EnableControls();
}

bool CPdfOptionsDlg::Validate()
{
    // Reset on each run, so an earlier refusal does not outlast a corrected entry.
    m_bValid = true;
    // With raw extraction the image controls are disabled, so neither number is checked.
    if (m_nMethod != 1)
        return true;
    // Both limits are allowed: 36 and 1500 pass, 35 and 1501 are refused. The return means a bad
    // quality is reported only once the resolution is right.
    if (m_nResolution < kMinResolution || m_nResolution > kMaxResolution) {
        MessageBoxTypeF(kSDMessageBoxIconInformation, "Please enter an Image resolution value between %d and %d.",
                        kMinResolution, kMaxResolution);
        FocusOn(m_resolution);
        m_bValid = false;
        return false;
    }
    if (m_nJpegQuality > 100 || m_nJpegQuality < 0) {
        if (m_nImageType == kTypeTiff) {
            // TIFF pages have no quality of their own: the stored one goes
            // back to its default.
            m_nJpegQuality = kDefaultTiffQuality;
        } else {
            MessageBoxTypeF(kSDMessageBoxIconInformation, "Please enter an Image quality value between %d and %d.", 0,
                            100);
            FocusOn(m_quality);
            m_bValid = false;
        }
    }
    return m_bValid;
}

bool CPdfOptionsDlg::OnPageOK()
{
    // A page that was never shown has no edits to read, so it lets the sheet close without
    // writing.
    if (!IsInitialised())
        return true;
    UpdateData(true);
    // An empty resolution reads as 0, which Validate refuses when printing is chosen. The
    // conversion has to come before Validate, which looks at the numbers and not at the texts.
    m_nResolution = LeadingInt(m_strResolution);
    m_nJpegQuality = LeadingInt(m_strQuality);
    if (!Validate())
        return false;
    Apply();
    return true;
}

void CPdfOptionsDlg::Apply()
{
    // The fields of an uninitialised page still hold the class defaults; loading first keeps those
    // from replacing the stored settings.
    if (!IsInitialised())
        LoadFromController();
    COptionsController* controller = COptionsController::GetInstance();
    pub4compat::CPdfExportOptions* stored = controller != nullptr ? controller->GetPdfExportOptions(m_bFlag) : nullptr;
    if (stored == nullptr)
        return;
    // The new record shares the stored one's notifier, so only a change of
    // value counts as a change.
    pub4compat::CPdfExportOptions edited(*stored);
    edited.PdfMethod = m_nMethod;
    edited.PdfImageType = m_nImageType;
    edited.PdfColorFormat = m_nColorFormat;
    edited.PdfImageFormat = m_nImageFormat;
    edited.PdfImageResolution = m_nResolution;
    // Two record fields are derived from the page's values: with method 0 and resolution 200,
    // ExportResolution becomes 200 and UseImageExtraction becomes true.
    edited.ExportResolution = m_nResolution;
    edited.PdfJpegQuality = m_nJpegQuality;
    edited.UseImageExtraction = m_nMethod == 0;
    stored->Update(edited);
}
