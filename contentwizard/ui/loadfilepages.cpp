/*
 * Two wizard pages bring in a delimited load file: the first settles its delimiters, the second
 * says what the columns mean and runs the import. Both edit the current settings of the sheet's
 * one load file manager, so what the first page writes is what the second parses with. While
 * active, a page holds its own parser open on the file, and its refresh reads the whole file into
 * a preview tree. The import takes its rows from the second page's preview, not from the file, so
 * that tree has to hold all the rows with data. Both pages raise m_filling while code fills their
 * boxes, so that those changes are not taken for the user's.
 */
#include "contentwizard/ui/loadfilepages.h"
#include "contentwizard/ui/helptopics.h"

#include "contentwizard/core/loadfilecontent.h"
#include "contentwizard/core/loadfiledatastore.h"
#include "contentwizard/ui/wizardui_p.h"
#include "shellbase/helpers.h"
#include "util/messagebox.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

// Serves both as the message box text and, through InvalidInputTip, as the asterisks' tooltip, so
// it stays plain text with newlines here.
const char* const kLoadFileInvalidInputText =
    "Invalid input is flagged with a red asterisk.\n"
    "If you do not use brackets [], what you type must be a single character.\n"
    "If you put characters within brackets [], you can type one digit, two digits, or three digits.";

namespace {

// The item data slot holding the parser's row number. Import hands it to the content processor,
// and because rows without fields get no item, it can differ from the item's position in the tree.
constexpr int kRowRole = Qt::UserRole;

// The asterisks' tooltip: the invalid-input text, 600 pixels wide.
QString InvalidInputTip()
{
    // Escaping comes before the line breaks are put in; the other way round, the <br> tags would
    // be escaped too and show up as text.
    QString text = QString::fromLatin1(kLoadFileInvalidInputText).toHtmlEscaped();
    text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<table width=\"600\"><tr><td>") + text + QStringLiteral("</td></tr></table>");
}

// The column header in the light blue of the toolkit's Office 2003 theme.
constexpr const char* kOffice2003Header =
    "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f9fcfd, "
    "stop:1 #d3dbe9); color: #000000; border: none; border-right: 1px solid #c5d2df; "
    "border-bottom: 1px solid #8ba0bc; padding: 2px 4px; }";

// Case-sensitive. A text shorter than the prefix does not match ("Fil" against "File"), and an
// empty prefix matches any text.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The page is the label's Qt parent and so deletes it; callers may drop the pointer.
QLabel* Text(CWizardPage* page, const char* text, int id, int x, int y, int w)
{
    auto* label = new QLabel(QString::fromLatin1(text), page);
    page->PlaceControl(label, id, x, y, w, 8);
    return label;
}

// Shows the wait cursor for the length of a scope, so early returns restore it as well. Qt keeps
// override cursors on a stack and each restore pops one; a copy would pop a cursor it never
// pushed, hence no copying.
class CWaitCursor {
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Reads the rows after the first (and after the title row) into the list,
// one line per row with fields; the first row's field count is answered.
void FillPreview(CLoadFileParser& parser, const CLoadFileSettings& settings, QTreeWidget* list, int columns,
                 bool firstRead)
{
    // Both callers pass false for firstRead: they have already read the first row themselves to
    // count its fields, and reading continues from the second.
    std::vector<std::string> fields;
    if (firstRead && settings.m_firstRowHasNames)
        parser.ReadRow(fields);
    int32_t row;
    // ReadRow answers -1 at the end. A row without fields is passed over, but the rows after it
    // keep the numbers the parser gave them.
    while ((row = parser.ReadRow(fields)) != -1) {
        if (fields.empty())
            continue;
        auto* item = new QTreeWidgetItem(list);
        item->setData(0, kRowRole, row);
        // Fields beyond the column count are dropped, and a short row leaves its last cells empty.
        // With 3 columns, a row of 5 fields shows 3 and a row of 2 leaves the third blank.
        for (int c = 0; c < columns && c < static_cast<int>(fields.size()); ++c)
            item->setText(c, ToQ(fields[static_cast<size_t>(c)]));
    }
}

}  // namespace

// ---------------------------------------------------------------- delimiters

CLoadFileDelimFieldsPg::CLoadFileDelimFieldsPg() : CWizardPage(kTemplateId)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setTitle(QStringLiteral("Load Files"));
    setSubTitle(QStringLiteral("Select the load file field delimiter"));
    Text(this, "File Type:", 0, 7, 9, 55);
    m_kind = new QComboBox(this);
    PlaceControl(m_kind, kIdKind, 65, 7, 90, 12);
    // Builds one labelled, editable box. NoInsert keeps typed text out of the drop-down list when
    // Enter is pressed; the text still counts, since the page reads currentText and not the chosen
    // item.
    auto editable = [this](const char* label, int labelId, int id, int y) {
        Text(this, label, labelId, 7, y + 2, 55);
        auto* box = new QComboBox(this);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        PlaceControl(box, id, 65, y, 90, 12);
        return box;
    };
    m_fieldDelim = editable("Field delimiter:", 0, kIdFieldDelim, 23);
    m_textQual = editable("Text Qualifier:", 0, kIdTextQual, 39);
    m_rowDelim = editable("Row delimiter:", kIdRowLabel, kIdRowDelim, 55);
    const int starIds[3] = {kIdFieldStar, kIdQualStar, kIdRowStar};
    const int starY[3] = {25, 41, 57};
    // The order field, qualifier, row is shared with the box arrays in Validate and OnWizardNext,
    // which pair box i with star i. The stars stay hidden until Validate finds a bad text.
    for (int i = 0; i < 3; ++i) {
        m_stars[i] = Text(this, "*", starIds[i], 158, starY[i], 6);
        m_stars[i]->setStyleSheet(QStringLiteral("color: #ff0000; background: transparent;"));
        m_stars[i]->setToolTip(InvalidInputTip());
        m_stars[i]->hide();
    }
    m_firstRow = new QCheckBox(QStringLiteral("First row contains field names"), this);
    PlaceControl(m_firstRow, kIdFirstRow, 175, 9, 135, 10);
    m_preview = new QTreeWidget(this);
    m_preview->setHeaderHidden(true);
    m_preview->setRootIsDecorated(false);
    PlaceControl(m_preview, kIdPreview, 7, 71, 303, 65);
    AnchorControl(m_preview, true, true);
    for (QComboBox* box : {m_kind, m_fieldDelim, m_textQual})
        AnchorControl(box, true, false, false, false, 0.1);
    AnchorControl(m_rowDelim, false, false, true, false, 0.1);
    for (QLabel* star : m_stars)
        AnchorControl(star, false, false, true, false, 0.1);
    AnchorControl(m_firstRow, false, false, true, false, 0.1);

    // textActivated comes only from a user's choice, so FillBox can select a kind without running
    // OnKindChosen and overwriting the settings.
    connect(m_kind, &QComboBox::textActivated, this, [this](const QString& text) { OnKindChosen(FromQ(text)); });
    for (QComboBox* box : {m_fieldDelim, m_textQual, m_rowDelim}) {
        connect(box, &QComboBox::activated, this, [this] {
            if (!m_filling)
                Refresh();
        });
        // Fires on each edit of the text, and also when code changes it; without the m_filling
        // test, FillBox would start a reread of the file for its own changes.
        connect(box, &QComboBox::editTextChanged, this, [this] {
            if (!m_filling)
                Refresh();
        });
    }
    // clicked, unlike toggled, is not sent by setChecked, so OnInitPage and OnKindChosen can set
    // the box without a refresh.
    connect(m_firstRow, &QCheckBox::clicked, this, [this] { OnFirstRowClicked(); });
}

CLoadFileDelimFieldsPg::~CLoadFileDelimFieldsPg() = default;

// Null while the page belongs to no sheet; the handlers test for that before they touch settings.
CLoadFileMgr* CLoadFileDelimFieldsPg::Mgr() const
{
    CWizardSheet* sheet = GetSheet();
    return sheet != nullptr ? &sheet->GetLoadFileMgr() : nullptr;
}

// Refills a box and selects the shown text, adding it at the end when the list lacks it. Entries
// that differ only in case count as one and the first spelling stays: for a list with "Tab" and a
// shown "tab", the box selects "Tab". Callers therefore read the text back from the box when they
// store it.
void CLoadFileDelimFieldsPg::FillBox(QComboBox* box, const std::vector<std::string>& texts, const std::string& shown)
{
    m_filling = true;
    box->clear();
    // Answers the index of the matching entry, or -1, so one lookup serves both for dropping
    // duplicates and for finding the selection.
    auto has = [box](const QString& text) {
        for (int i = 0; i < box->count(); ++i) {
            if (QtEqualNoCase(box->itemText(i), text))
                return i;
        }
        return -1;
    };
    for (const std::string& text : texts) {
        if (has(ToQ(text)) < 0)
            box->addItem(ToQ(text));
    }
    int index = has(ToQ(shown));
    if (index < 0) {
        box->addItem(ToQ(shown));
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    m_filling = false;
}

void CLoadFileDelimFieldsPg::OnInitPage()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    // A copy to display. With an automatic load file the current settings are shown as they are;
    // otherwise those of the selected kind, with the current ones as fallback when the manager has
    // none for that name.
    CLoadFileSettings shown;
    CWizardSheet* sheet = GetSheet();
    if (sheet->GetAutoLoadfile() != nullptr)
        shown = mgr->GetCurrentSettings();
    else if (!mgr->GetLSPSettings(mgr->GetCurrentLSPName(), shown))
        shown = mgr->GetCurrentSettings();
    m_firstRow->setChecked(shown.m_firstRowHasNames);
    mgr->GetCurrentSettings().m_firstRowHasNames = shown.m_firstRowHasNames;
    std::vector<std::string> texts;
    mgr->GetLSPNames(texts);
    FillBox(m_kind, texts, mgr->GetCurrentLSPName());
    mgr->GetFieldDelims(texts);
    FillBox(m_fieldDelim, texts, shown.m_fieldDelimiter.GetDisplayText());
    // Stores the text the box ended up with, which may be the list's spelling and not the one in
    // shown. The qualifier and the row delimiter go the same way.
    mgr->GetCurrentSettings().m_fieldDelimiter.SetDisplayText(FromQ(m_fieldDelim->currentText()));
    mgr->GetTextQuals(texts);
    FillBox(m_textQual, texts, shown.m_textQualifier.GetDisplayText());
    mgr->GetCurrentSettings().m_textQualifier.SetDisplayText(FromQ(m_textQual->currentText()));
    mgr->GetRowDelims(texts);
    FillBox(m_rowDelim, texts, shown.m_rowDelimiter.GetDisplayText());
    mgr->GetCurrentSettings().m_rowDelimiter.SetDisplayText(FromQ(m_rowDelim->currentText()));
}

// Checks all three boxes even after a failure, so that every star is brought up to date, not just
// the first bad one.
bool CLoadFileDelimFieldsPg::Validate()
{
    bool all = true;
    QComboBox* boxes[3] = {m_fieldDelim, m_textQual, m_rowDelim};
    for (int i = 0; i < 3; ++i) {
        const bool valid = CLoadFileMarker::IsValid(FromQ(boxes[i]->currentText()));
        m_stars[i]->setVisible(!valid);
        all = all && valid;
    }
    return all;
}

// Writes the three texts into the current settings and rereads the file with them. Runs while the
// user types, so an invalid, half-typed text returns early and leaves both the settings and the
// last good preview as they were.
void CLoadFileDelimFieldsPg::Refresh()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr || !Validate())
        return;
    CWaitCursor wait;
    CLoadFileSettings& settings = mgr->GetCurrentSettings();
    settings.m_fieldDelimiter.SetDisplayText(FromQ(m_fieldDelim->currentText()));
    settings.m_textQualifier.SetDisplayText(FromQ(m_textQual->currentText()));
    settings.m_rowDelimiter.SetDisplayText(FromQ(m_rowDelim->currentText()));
    m_preview->clear();
    if (!m_parser.IsOpen())
        return;
    // The values come from the markers just set, so the display texts must be stored before this
    // call.
    m_parser.SetDelimiters(settings.m_fieldDelimiter.GetValue(), settings.m_textQualifier.GetValue(),
                           settings.m_rowDelimiter.GetValue());
    std::vector<std::string> fields;
    // The first row is read apart from the rest because its field count sizes the preview. When it
    // holds the titles it is read all the same, but not shown.
    const bool firstRead = m_parser.ReadRow(fields) != -1;
    // The wider of the known mappings and the first row decides. With 3 mappings and a first row
    // of 5 fields there are 5 columns, and two default mappings are added below; with 5 mappings
    // and 2 fields there are still 5. The list is never shortened here.
    const int columns = static_cast<int>(std::max(settings.m_columnMappings.size(), fields.size()));
    m_preview->setColumnCount(std::max(columns, 1));
    while (static_cast<int>(settings.m_columnMappings.size()) < columns)
        settings.m_columnMappings.push_back(CLoadFileColumnMapping());
    // The first row is data unless it holds the titles.
    if (firstRead && !settings.m_firstRowHasNames && !fields.empty()) {
        auto* item = new QTreeWidgetItem(m_preview);
        item->setData(0, kRowRole, 1);
        for (int c = 0; c < columns && c < static_cast<int>(fields.size()); ++c)
            item->setText(c, ToQ(fields[static_cast<size_t>(c)]));
    }
    FillPreview(m_parser, settings, m_preview, columns, false);
    for (int c = 0; c < m_preview->columnCount(); ++c)
        m_preview->resizeColumnToContents(c);
}

// Without a sheet, or when the file cannot be opened, the page refuses to become active. The
// parser must be open before Refresh, which would otherwise only empty the preview.
bool CLoadFileDelimFieldsPg::OnSetActive()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr || !m_parser.Open(mgr->GetLoadFilePath()))
        return false;
    Refresh();
    m_buttons = 0;
    EnableBack();
    EnableNext(true);
    return true;
}

// The file is held open only while the page is active; OnSetActive opens it again on return.
bool CLoadFileDelimFieldsPg::OnKillActive()
{
    m_parser.Close();
    return true;
}

// Nothing needs storing here, since Refresh has already written valid texts to the settings. An
// invalid text keeps the user on the page, with the focus in the first bad box.
bool CLoadFileDelimFieldsPg::OnWizardNext()
{
    if (Validate())
        return true;
    MessageBoxF("%s", kLoadFileInvalidInputText);
    QComboBox* boxes[3] = {m_fieldDelim, m_textQual, m_rowDelim};
    for (int i = 0; i < 3; ++i) {
        // isVisibleTo asks whether the star would show if the page did, which is just what
        // Validate set, whatever the state of the windows around it.
        if (m_stars[i]->isVisibleTo(this)) {
            boxes[i]->setFocus();
            break;
        }
    }
    return false;
}

void CLoadFileDelimFieldsPg::OnHelp()
{
    ShowHelpTopic(kLoadFileDelimiterHelpTopic);
}

// Choosing a kind replaces the delimiters, the first-row flag and the column mappings together.
// "Custom", or a name without settings, keeps the present ones. FillBox holds back the boxes' own
// refreshes, so the file is read once, at the end.
void CLoadFileDelimFieldsPg::OnKindChosen(const std::string& name)
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    mgr->SelectLSP(name);
    CLoadFileSettings kind;
    if (name != "Custom" && mgr->GetLSPSettings(name, kind)) {
        CLoadFileSettings& current = mgr->GetCurrentSettings();
        std::vector<std::string> texts;
        mgr->GetFieldDelims(texts);
        FillBox(m_fieldDelim, texts, kind.m_fieldDelimiter.GetDisplayText());
        current.m_fieldDelimiter.SetDisplayText(FromQ(m_fieldDelim->currentText()));
        mgr->GetTextQuals(texts);
        FillBox(m_textQual, texts, kind.m_textQualifier.GetDisplayText());
        current.m_textQualifier.SetDisplayText(FromQ(m_textQual->currentText()));
        mgr->GetRowDelims(texts);
        FillBox(m_rowDelim, texts, kind.m_rowDelimiter.GetDisplayText());
        current.m_rowDelimiter.SetDisplayText(FromQ(m_rowDelim->currentText()));
        m_firstRow->setChecked(kind.m_firstRowHasNames);
        current.m_firstRowHasNames = kind.m_firstRowHasNames;
        // Replaces mappings made so far, including those from the second page. Refresh then
        // lengthens the list if the file has more columns than the kind describes.
        current.m_columnMappings = kind.m_columnMappings;
    }
    Refresh();
}

void CLoadFileDelimFieldsPg::OnFirstRowClicked()
{
    // The flag must be stored first: Refresh reads it from the settings, not from the check box,
    // to decide whether the first row is data.
    if (CLoadFileMgr* mgr = Mgr())
        mgr->GetCurrentSettings().m_firstRowHasNames = m_firstRow->isChecked();
    Refresh();
}

// ---------------------------------------------------------------- mappings

CLoadFileMapFieldsPg::CLoadFileMapFieldsPg() : CWizardPage(kTemplateId)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setTitle(QStringLiteral("Load Files"));
    setSubTitle(QStringLiteral("Select the load file field mappings"));
    auto* group = new QGroupBox(QStringLiteral("Field Mappings"), this);
    PlaceControl(group, kIdGroup, 7, 3, 303, 50);
    AnchorControl(group, true, false);
    Text(this, "Field:", 0, 14, 17, 25);
    m_field = new QComboBox(this);
    m_field->setEditable(true);
    PlaceControl(m_field, kIdField, 40, 15, 40, 12);
    Text(this, "Mapping:", 0, 90, 17, 35);
    m_mapping = new QComboBox(this);
    m_mapping->setEditable(true);
    PlaceControl(m_mapping, kIdMapping, 127, 15, 100, 12);
    m_skip = new QCheckBox(QStringLiteral("Do not import field (&Skip)"), this);
    PlaceControl(m_skip, kIdSkip, 232, 17, 75, 10);
    m_newDoc = new QCheckBox(QStringLiteral("Field indicates start of new document when:"), this);
    PlaceControl(m_newDoc, kIdNewDoc, 14, 35, 160, 10);
    m_newDocMode = new QComboBox(this);
    m_newDocMode->setEditable(true);
    PlaceControl(m_newDocMode, kIdNewDocMode, 177, 33, 80, 12);
    m_preview = new QTreeWidget(this);
    m_preview->setRootIsDecorated(false);
    // Puts the scroll bar's value in pixels, which SelectColumn relies on when it compares the
    // value with section positions.
    m_preview->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_preview->header()->setStyleSheet(QString::fromLatin1(kOffice2003Header));
    PlaceControl(m_preview, kIdPreview, 7, 58, 303, 78);
    AnchorControl(m_preview, true, true);
    AnchorControl(m_field, true, false, false, false, 0.1);
    AnchorControl(m_mapping, true, false, true, false, 0.1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_skip, m_newDoc, m_newDocMode})
        AnchorControl(w, false, false, true, false, 0.1);

    connect(m_field, &QComboBox::activated, this, [this](int index) {
        if (!m_filling)
            SelectColumn(index);
    });
    connect(m_mapping, &QComboBox::textActivated, this, [this](const QString& text) {
        if (!m_filling)
            SetColumnMapping(m_selectedColumn, FromQ(text));
    });
    // The three handlers below act on m_selectedColumn, so SelectColumn has to load the controls
    // from the same column whose index it stores.
    connect(m_skip, &QCheckBox::clicked, this, [this] { OnSkipClicked(); });
    connect(m_newDoc, &QCheckBox::clicked, this, [this] { OnNewDocClicked(); });
    connect(m_newDocMode, &QComboBox::activated, this, [this] { OnNewDocModeChosen(); });
    connect(m_preview->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        SelectColumn(section);
        m_filling = true;
        m_field->setCurrentIndex(section);
        m_filling = false;
    });
}

CLoadFileMapFieldsPg::~CLoadFileMapFieldsPg() = default;

CLoadFileMgr* CLoadFileMapFieldsPg::Mgr() const
{
    CWizardSheet* sheet = GetSheet();
    return sheet != nullptr ? &sheet->GetLoadFileMgr() : nullptr;
}

void CLoadFileMapFieldsPg::OnInitPage()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    // Fills the lists once; the file's own columns come later, in Refresh, when the page becomes
    // active.
    m_filling = true;
    for (const std::string& name : mgr->GetFieldMappingNames())
        m_mapping->addItem(ToQ(name));
    m_mapping->setCurrentIndex(0);
    // The item data is the mode stored in a mapping. SelectColumn uses mode - 1 as the index, so
    // the order has to stay 1, 2: mode 2 selects index 1, "Value changes".
    m_newDocMode->addItem(QStringLiteral("Not empty"), 1);
    m_newDocMode->addItem(QStringLiteral("Value changes"), 2);
    m_newDocMode->setCurrentIndex(0);
    m_filling = false;
}

// Runs at each activation, so delimiters changed on the page before take effect here when the user
// comes forward again.
bool CLoadFileMapFieldsPg::OnSetActive()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr || !m_parser.Open(mgr->GetLoadFilePath()))
        return false;
    Refresh();
    m_buttons = 0;
    EnableBack();
    EnableFinish(true);
    return true;
}

bool CLoadFileMapFieldsPg::OnKillActive()
{
    // The preview items keep their own texts, so the rows stay available after the file is closed.
    m_parser.Close();
    return true;
}

// Rebuilds the preview, the header and the field list from the current settings, then selects the
// first column. An earlier selection is not kept.
void CLoadFileMapFieldsPg::Refresh()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    CWaitCursor wait;
    CLoadFileSettings& settings = mgr->GetCurrentSettings();
    m_preview->clear();
    // Opens the file only if it is not open yet; on failure the preview is left empty.
    if (!m_parser.IsOpen() && !m_parser.Open(mgr->GetLoadFilePath()))
        return;
    m_parser.SetDelimiters(settings.m_fieldDelimiter.GetValue(), settings.m_textQualifier.GetValue(),
                           settings.m_rowDelimiter.GetValue());
    std::vector<std::string> fields;
    const bool firstRead = m_parser.ReadRow(fields) != -1;
    const int columns = static_cast<int>(std::max(settings.m_columnMappings.size(), fields.size()));
    // After this there is a mapping for every preview column, which lets Import use one index for
    // both.
    while (static_cast<int>(settings.m_columnMappings.size()) < columns)
        settings.m_columnMappings.push_back(CLoadFileColumnMapping());
    m_preview->setColumnCount(std::max(columns, 1));
    QStringList titles;
    for (int c = 0; c < columns; ++c)
        titles << ToQ(settings.m_columnMappings[static_cast<size_t>(c)].m_name);
    m_preview->setHeaderLabels(titles);
    // Passing each column its own name again settles clashes between mappings, and the first
    // column wins. If columns 1 and 2 are both "Bates Number", the pass for column 1 resets both
    // and then restores column 1; by its own turn column 2 is "[none]".
    for (int c = 0; c < columns; ++c)
        SetColumnMapping(c, settings.m_columnMappings[static_cast<size_t>(c)].m_name);
    if (firstRead && !settings.m_firstRowHasNames && !fields.empty()) {
        auto* item = new QTreeWidgetItem(m_preview);
        item->setData(0, kRowRole, 1);
        for (int c = 0; c < columns && c < static_cast<int>(fields.size()); ++c)
            item->setText(c, ToQ(fields[static_cast<size_t>(c)]));
    }
    FillPreview(m_parser, settings, m_preview, columns, false);
    // The field list shows numbers from 1, while the indexes used by SelectColumn and the mappings
    // start at 0.
    m_filling = true;
    m_field->clear();
    for (int c = 1; c <= columns; ++c)
        m_field->addItem(QString::number(c));
    m_field->setCurrentIndex(0);
    m_filling = false;
    SelectColumn(0);
}

// Makes a column current and loads its mapping into the controls; an index outside the mappings
// changes nothing. The column is then marked in the header and scrolled into view.
void CLoadFileMapFieldsPg::SelectColumn(int column)
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    std::vector<CLoadFileColumnMapping>& mappings = mgr->GetCurrentSettings().m_columnMappings;
    if (column < 0 || column >= static_cast<int>(mappings.size()))
        return;
    m_selectedColumn = column;
    const CLoadFileColumnMapping& mapping = mappings[static_cast<size_t>(column)];
    m_filling = true;
    // A mapping name missing from the list is shown as edit text, without adding an entry for it.
    const int index = m_mapping->findText(ToQ(mapping.m_name));
    if (index >= 0)
        m_mapping->setCurrentIndex(index);
    else
        m_mapping->setEditText(ToQ(mapping.m_name));
    m_skip->setChecked(mapping.m_skip);
    // Mode 0 means the column does not start documents. The mode box is then disabled but keeps
    // its last choice, which OnNewDocClicked takes up when the box is ticked.
    if (mapping.m_newDocMode != 0) {
        m_newDoc->setChecked(true);
        m_newDocMode->setEnabled(true);
        m_newDocMode->setCurrentIndex(mapping.m_newDocMode - 1);
    } else {
        m_newDoc->setChecked(false);
        m_newDocMode->setEnabled(false);
    }
    m_filling = false;
    QTreeWidgetItem* header = m_preview->headerItem();
    for (int c = 0; c < m_preview->columnCount(); ++c) {
        // The header marks the selected column.
        QFont font = header->font(c);
        // The other columns are set back to normal in the same pass, which also undoes the extra
        // 40 pixels the previously selected column had.
        font.setBold(c == column);
        header->setFont(c, font);
        m_preview->resizeColumnToContents(c);
        if (c == column)
            m_preview->setColumnWidth(c, m_preview->columnWidth(c) + 40);
    }
    if (m_preview->topLevelItemCount() > 0)
        m_preview->scrollToItem(m_preview->topLevelItem(0));
    // The selected column scrolled into view, its left edge first (the
    // scroll range made to fit the widths just set).
    m_preview->doItemsLayout();
    QHeaderView* sections = m_preview->header();
    QScrollBar* bar = m_preview->horizontalScrollBar();
    const int left = sections->sectionPosition(column);
    const int right = left + sections->sectionSize(column);
    const int width = m_preview->viewport()->width();
    // Scrolls no further than needed. For a column from 300 to 420 right of a 200 pixel view, the
    // bar goes to 220, which shows it whole. In a 100 pixel view it cannot fit; right - width
    // would be 320, so the minimum takes 300 and the left edge stays visible.
    if (left < bar->value())
        bar->setValue(left);
    else if (right > bar->value() + width)
        bar->setValue(std::min(left, right - width));
}

// Gives a column a mapping name and takes conflicting names away from other columns, in both the
// settings and the header. Refresh also uses it to settle a whole list of mappings.
void CLoadFileMapFieldsPg::SetColumnMapping(int column, const std::string& newName)
{
    // The name may be a column's own, which the clearing below overwrites.
    const std::string name = newName;
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    std::vector<CLoadFileColumnMapping>& mappings = mgr->GetCurrentSettings().m_columnMappings;
    if (column < 0 || column >= static_cast<int>(mappings.size()))
        return;
    // group is the prefix that marks a conflicting column. "File Path and Name" conflicts with all
    // names beginning with "File", while another "File" name conflicts only with the combined one,
    // so path and name can sit in separate columns.
    std::string group;
    if (StartsWith(name, "Bates"))
        group = "Bates";
    else if (StartsWith(name, "File Path and Name"))
        group = "File";
    else if (StartsWith(name, "File"))
        group = "File Path and Name";
    else
        group = name;
    // "[none]" may stand in any number of columns, so it clears nothing.
    if (group != "[none]") {
        for (size_t c = 0; c < mappings.size(); ++c) {
            if (!StartsWith(mappings[c].m_name, group))
                continue;
            // "Bates Number" excludes the other "Bates" names, but those can stand side by side:
            // choosing one of them resets only a column mapped as "Bates Number".
            if (group == "Bates" && name != "Bates Number" && mappings[c].m_name != "Bates Number")
                continue;
            mappings[c].m_name = "[none]";
            if (static_cast<int>(c) < m_preview->columnCount())
                m_preview->headerItem()->setText(static_cast<int>(c), QStringLiteral("[none]"));
        }
    }
    // Must follow the loop, which may have reset this very column as well.
    mappings[static_cast<size_t>(column)].m_name = name;
    if (column < m_preview->columnCount())
        m_preview->headerItem()->setText(column, ToQ(name));
}

// Changes only the flag; the mapping name stays, so clearing the box brings the column back under
// its old name.
void CLoadFileMapFieldsPg::OnSkipClicked()
{
    if (CLoadFileMgr* mgr = Mgr()) {
        auto& mappings = mgr->GetCurrentSettings().m_columnMappings;
        if (m_selectedColumn < static_cast<int>(mappings.size()))
            mappings[static_cast<size_t>(m_selectedColumn)].m_skip = m_skip->isChecked();
    }
}

void CLoadFileMapFieldsPg::OnNewDocClicked()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return;
    auto& mappings = mgr->GetCurrentSettings().m_columnMappings;
    if (m_selectedColumn >= static_cast<int>(mappings.size()))
        return;
    if (m_newDoc->isChecked()) {
        // Ticking the box moves the mark: the other columns lose theirs, so one column at a time
        // starts new documents. Unticking clears only the selected column.
        for (CLoadFileColumnMapping& mapping : mappings)
            mapping.m_newDocMode = 0;
        m_newDocMode->setEnabled(true);
        mappings[static_cast<size_t>(m_selectedColumn)].m_newDocMode = m_newDocMode->currentData().toInt();
    } else {
        m_newDocMode->setEnabled(false);
        mappings[static_cast<size_t>(m_selectedColumn)].m_newDocMode = 0;
    }
}

// Stores the mode for the selected column; the item data, not the index, is the value kept.
void CLoadFileMapFieldsPg::OnNewDocModeChosen()
{
    if (CLoadFileMgr* mgr = Mgr()) {
        auto& mappings = mgr->GetCurrentSettings().m_columnMappings;
        if (m_selectedColumn < static_cast<int>(mappings.size()))
            mappings[static_cast<size_t>(m_selectedColumn)].m_newDocMode = m_newDocMode->currentData().toInt();
    }
}

// Answers 1 when the import went through and the base page agreed to finish, else 0. An error text
// is set only for faults the user can correct; 0 with an empty text means failure without a
// message. The mappings are changed in place on the way, so a caller that goes on after a failure
// needs a copy of its own.
int CLoadFileMapFieldsPg::Import(std::string& error)
{
    CWizardSheet* sheet = GetSheet();
    CLoadFileMgr* mgr = Mgr();
    error.clear();
    if (sheet == nullptr || mgr == nullptr)
        return 0;
    std::vector<CLoadFileColumnMapping>& mappings = mgr->GetCurrentSettings().m_columnMappings;
    bool filesIdentified = false;
    int newDocColumn = -1;
    int32_t newDocMode = 0;
    std::string newDocField;
    for (size_t c = 0; c < mappings.size(); ++c) {
        CLoadFileColumnMapping& mapping = mappings[c];
        if (StartsWith(mapping.m_name, "File"))
            filesIdentified = true;
        // An unmapped column has nothing to import. This comes before the new-document test, which
        // may bring the same column back.
        if (mapping.m_name == "[none]")
            mapping.m_skip = true;
        if (mapping.m_newDocMode != 0) {
            newDocMode = mapping.m_newDocMode;
            newDocColumn = static_cast<int>(c);
            // A skipped column can still mark where documents start. Its values have to reach the
            // processor for that, so it goes along under the name "[NewDoc]": a "[none]" column
            // with mode 2 is first skipped here, then renamed and passed on.
            if (mapping.m_skip) {
                mapping.m_name = "[NewDoc]";
                mapping.m_skip = false;
            }
            // Taken after the renaming, so that the name given to Init matches the one on the
            // row's properties. If several columns carry a mode, the last one counts.
            newDocField = mapping.m_name;
        }
    }
    if (!filesIdentified) {
        // Checked before the processor is touched, so a refused import has handed on no rows.
        error = "A field identifying files to import must be specified.";
    } else if (newDocColumn >= 0 && newDocMode == 1) {
        // With "Not empty", a document starts at a filled cell; an empty cell in the first row
        // would leave that row without a document. A preview without rows is refused in the same
        // way.
        QTreeWidgetItem* first = m_preview->topLevelItem(0);
        if (first == nullptr || first->text(newDocColumn).isEmpty()) {
            char buffer[128];
            std::snprintf(buffer, sizeof buffer,
                          "Field %d indicates start of new document and must not be empty in first row.",
                          newDocColumn + 1);
            // The message counts fields from 1, like the field list: column index 2 is reported as
            // field 3.
            error = buffer;
        }
    }
    if (!error.empty())
        return 0;
    CLoadFileContentProcessor* processor = mgr->GetContentProcessor();
    if (processor == nullptr)
        return 0;
    // Init comes before the rows and FinishDocument after the last one, since no later row follows
    // to close the final document.
    processor->Init(newDocField, sheet->GetData(), sheet->GetErrors(), mgr->GetLoadFilePath().c_str(), newDocMode);
    for (int i = 0; i < m_preview->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_preview->topLevelItem(i);
        std::vector<CLoadFileContentProperty> properties;
        // The mapping index is also the preview column; cells a short row did not fill come
        // through as empty texts.
        for (size_t c = 0; c < mappings.size(); ++c) {
            if (mappings[c].m_skip)
                continue;
            properties.push_back({mappings[c].m_name, FromQ(item->text(static_cast<int>(c)))});
        }
        processor->ProcessRow(item->data(0, kRowRole).toInt(), properties);
    }
    processor->FinishDocument();
    CLoadFileDataStore& store = sheet->GetContentPropertySettings().GetLoadFileDataStore();
    const CLoadFileSettings& settings = mgr->GetCurrentSettings();
    // Reached only after the rows have gone through, so a refused import does not add its
    // delimiters to the store.
    store.AddCustomFieldDelim(settings.m_fieldDelimiter.GetDisplayText());
    store.AddCustomTextQual(settings.m_textQualifier.GetDisplayText());
    store.AddCustomRowDelim(settings.m_rowDelimiter.GetDisplayText());
    return CWizardPage::OnWizardFinish() ? 1 : 0;
}

bool CLoadFileMapFieldsPg::OnWizardFinish()
{
    CLoadFileMgr* mgr = Mgr();
    if (mgr == nullptr)
        return false;
    // A copy, not a reference: Import renames and skips columns in the live list, and a user kept
    // on the page must find the mappings as chosen.
    const std::vector<CLoadFileColumnMapping> saved = mgr->GetCurrentSettings().m_columnMappings;
    std::string error;
    if (Import(error) != 0)
        return true;
    // An empty text here means that Import failed without a message, so the page simply stays
    // open.
    if (!error.empty())
        MessageBoxF("%s", error.c_str());
    mgr->GetCurrentSettings().m_columnMappings = saved;
    return false;
}

// Cancel on a sheet with an automatic load file still runs the import, with the mappings as they
// stand; its result and error text are dropped. For other sheets nothing happens here.
void CLoadFileMapFieldsPg::OnWizardCancel()
{
    CWizardSheet* sheet = GetSheet();
    if (sheet != nullptr && sheet->GetAutoLoadfile() != nullptr) {
        std::string dropped;
        Import(dropped);
    }
}

void CLoadFileMapFieldsPg::OnHelp()
{
    ShowHelpTopic(kLoadFileMappingHelpTopic);
}
