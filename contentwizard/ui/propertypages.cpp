/*
 * Collects the properties of an item about to be imported, on a document page, a pleading page
 * derived from it, and a research page. The constructors build the controls, OnInitPage sets
 * limits and optional controls, and OnSetActive copies the members into the controls. On leaving,
 * Save reads the controls back into the members, writes them into a copy of the sheet's import
 * record and hands that copy back. The sheet's record is thus the state shared with the rest of
 * the wizard. An empty title stops Next and Finish but not Back, which saves whatever has been
 * entered.
 */
#include "contentwizard/ui/propertypages.h"
#include "contentwizard/ui/helptopics.h"

#include "base/sdlogger.h"
#include "contentwizard/ui/propertydialogs.h"
#include "contentwizard/ui/wizardui_p.h"
#include "widgets/charnamecombo.h"
#include "shellbase/helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Puts a caption 8 units high on the page. Plain captions pass id 0; the two Bates captions have
// ids and are kept in members, because HideBatesRow has to hide them later.
QLabel* PageLabel(CWizardPage* page, const char* text, int id, int x, int y, int w)
{
    auto* label = new QLabel(QString::fromLatin1(text), page);
    page->PlaceControl(label, id, x, y, w, 8);
    return label;
}

// Adds to what the box already holds, so several maps can be merged into one box by repeated
// calls. The caller clears the box first when it wants a fresh list.
void FillNames(CCharacterNameComboBox* box, const ICharacterCache::NameMap& map)
{
    for (const auto& [name, id] : map)
        box->AddName(name, static_cast<int32_t>(id));
}

// Refills a combo box from its list when their sizes differ.
void RefillWhenChanged(QComboBox* box, const std::vector<std::string>& list)
{
    if (box->count() == static_cast<int>(list.size()))
        return;
    // Clearing an editable box also empties its edit field, and the first entry added to an empty
    // box becomes its current text. The typed text is therefore kept here and put back after the
    // refill.
    const QString text = box->currentText();
    box->clear();
    for (const std::string& entry : list)
        box->addItem(ToQ(entry));
    box->setEditText(text);
}

// The same refill for a name box, using its own text and name calls. The names come from a plain
// list without person ids, so each is added with 0 where FillNames passes the id from the map.
void RefillNamesWhenChanged(CCharacterNameComboBox* box, const std::vector<std::string>& list)
{
    if (box->count() == static_cast<int>(list.size()))
        return;
    const std::string text = box->GetText();
    box->clear();
    for (const std::string& name : list)
        box->AddName(name, 0);
    box->SetText(text);
}

// The OCR box of a new item: image content may be chosen when the host
// allows it; other content shows whether editing is allowed, fixed.
void ApplyOcrRule(QCheckBox* box, CWizardSheet* sheet)
{
    // Only the first file decides which rule applies, and an empty file list counts as content
    // that is not an image. The tick comes from the settings rather than from m_bOCR; an image's
    // choice still survives leaving the page because StoreSharedFields writes it to the default
    // read here.
    IContentPropertySettings& settings = sheet->GetContentPropertySettings();
    const std::vector<std::string>& files = sheet->GetAddImportData().GetFileNames();
    const bool allowed = settings.IsOCREditAllowed();
    if (!files.empty() && CWizardSheet::IsImageContent(files.front())) {
        // The default counts only while editing is allowed: allowed with default on gives a
        // ticked, enabled box; not allowed with default on gives an unticked, disabled one.
        box->setChecked(allowed && settings.GetDefaultOCR());
        box->setEnabled(allowed);
    } else {
        // The box is disabled but its tick still matters, since ReadControls reads it and Save
        // stores it as the record's OCR choice.
        box->setChecked(allowed);
        box->setEnabled(false);
    }
}

// The fields both property pages end with: the date when it is on, the OCR
// choice (an image's becomes the next item's default), the groups when the
// user chose them; then the record goes back to the sheet.
void StoreSharedFields(CWizardSheet& sheet, CDataImportData& record, COleDateTime* date, bool ocr,
                       const std::list<uint32_t>* groupIds)
{
    if (date != nullptr)
        record.SetDate(*date);
    record.SetOCR(ocr);
    if (groupIds != nullptr)
        record.SetGroupIds(*groupIds);
    // The default changes for images alone. Other content has a fixed tick the user did not
    // choose, and storing it would overwrite the choice remembered for the next image.
    const std::vector<std::string>& files = record.GetFileNames();
    if (!files.empty() && CWizardSheet::IsImageContent(files.front()))
        sheet.GetContentPropertySettings().SetDefaultOCR(ocr);
    sheet.ClearAndSetData(record);
}
}  // namespace

// ---------------------------------------------------------------- document page

CDataImportFilePropertiesWizPage::CDataImportFilePropertiesWizPage(const std::shared_ptr<IItemDataGroupDlgFn>& groups,
                                                                   ICharacterCache* cache, ICharacterCtlr* controller,
                                                                   bool addCharacters)
    : CWizardPage(kTemplateId),
      m_groups(groups),
      m_date(COleDateTime::GetCurrentTime()),
      m_pCharacterCache(cache),
      m_pCharacterCtlr(controller),
      m_bAddCharacters(addCharacters)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setTitle(QStringLiteral("Document Properties"));
    setSubTitle(QStringLiteral("Add the document details"));
    PageLabel(this, "Title:", 0, 7, 9, 50);
    // The rows stand 18 units apart, the boxes at 7, 25, 43, 61, 79 and 97, with captions 2 units
    // lower. HideBatesRow relies on this even spacing to close the gap it makes.
    m_titleEdit = new QLineEdit(this);
    PlaceControl(m_titleEdit, kIdTitle, 60, 7, 180, 12);
    PageLabel(this, "Type:", 0, 7, 27, 50);
    m_typeCombo = new QComboBox(this);
    m_typeCombo->setEditable(true);
    PlaceControl(m_typeCombo, kIdType, 60, 25, 180, 12);
    PageLabel(this, "Author:", 0, 7, 45, 50);
    m_authorCombo = new CCharacterNameComboBox(this);
    PlaceControl(m_authorCombo, kIdAuthor, 60, 43, 180, 12);
    PageLabel(this, "Recipient:", 0, 7, 63, 50);
    m_recipientCombo = new CCharacterNameComboBox(this);
    PlaceControl(m_recipientCombo, kIdRecipient, 60, 61, 180, 12);
    m_batesLabel = PageLabel(this, "Bates range:", kIdBatesLabel, 7, 81, 50);
    m_batesStartEdit = new QLineEdit(this);
    PlaceControl(m_batesStartEdit, kIdBatesStart, 60, 79, 80, 12);
    m_throughLabel = PageLabel(this, "through", kIdThroughLabel, 145, 81, 30);
    m_batesEndEdit = new QLineEdit(this);
    PlaceControl(m_batesEndEdit, kIdBatesEnd, 175, 79, 65, 12);
    m_dateCheck = new QCheckBox(QStringLiteral("Document Date"), this);
    PlaceControl(m_dateCheck, kIdDateCheck, 7, 99, 65, 10);
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setCalendarPopup(true);
    PlaceControl(m_dateEdit, kIdDate, 75, 97, 80, 12);
    m_ocrCheck = new QCheckBox(QStringLiteral("OCR"), this);
    PlaceControl(m_ocrCheck, kIdOcr, 165, 99, 40, 10);
    m_groupsButton = MakeButton(this, "&Groups...");
    PlaceControl(m_groupsButton, kIdGroups, 7, 122, 50, 14);
    // Stays hidden unless OnInitPage finds a groups service that is enabled.
    m_groupsButton->hide();
    // Also fires when OnSetActive fills in a different title, not only when the user types.
    connect(m_titleEdit, &QLineEdit::textChanged, this, [this] { UpdateForwardButton(); });
    // The signal comes only when the tick changes, so OnSetActive sets the picker's enabled state
    // itself as well.
    connect(m_dateCheck, &QCheckBox::toggled, m_dateEdit, &QWidget::setEnabled);
    connect(m_groupsButton, &QPushButton::clicked, this, [this] { OnGroups(); });
}

CDataImportFilePropertiesWizPage::~CDataImportFilePropertiesWizPage() = default;

// Converting to QComboBox needs the full definition of CCharacterNameComboBox, not just a forward
// declaration.
QComboBox* CDataImportFilePropertiesWizPage::AuthorBox() const
{
    return m_authorCombo;
}

QComboBox* CDataImportFilePropertiesWizPage::RecipientBox() const
{
    return m_recipientCombo;
}

// Closes the gap by moving the lower controls up one row. In placement units the Bates row is at
// 79 and Recipient at 61, so the step is 18: the picker goes from 97 to 79 and Groups from 122 to
// 104. Call it once only; the hidden edits keep their place, so a second call would move
// everything up again.
void CDataImportFilePropertiesWizPage::HideBatesRow()
{
    const int step = m_batesStartEdit->y() - m_recipientCombo->y();
    for (QWidget* w : std::initializer_list<QWidget*>{m_batesStartEdit, m_batesEndEdit, m_batesLabel, m_throughLabel})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_dateCheck, m_dateEdit, m_ocrCheck, m_groupsButton})
        w->move(w->x(), w->y() - step);
}

void CDataImportFilePropertiesWizPage::OnInitPage()
{
    m_titleEdit->setMaxLength(255);
    // lineEdit() is null for a box that is not editable, so all three boxes must be editable
    // before this runs.
    for (QComboBox* box : std::initializer_list<QComboBox*>{m_typeCombo, m_authorCombo, m_recipientCombo})
        box->lineEdit()->setMaxLength(255);
    m_batesStartEdit->setMaxLength(168);
    m_batesEndEdit->setMaxLength(168);
    if (m_groups && m_groups->IsEnabled()) {
        m_groupsButton->show();
        m_groupsButton->setEnabled(true);
        AnchorControl(m_groupsButton, false, false, false, true);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_titleEdit, m_typeCombo, m_authorCombo, m_recipientCombo})
        AnchorControl(w, true, false, false, false, 0.1);
    CWizardSheet* sheet = GetSheet();
    // When a transcript page is in use, this page leads on with Next; otherwise it is the one that
    // finishes. The title is not looked at yet: OnSetActive does that through UpdateForwardButton.
    if (sheet != nullptr && sheet->IsUsingTranscriptPage()) {
        EnableNext(true);
        EnableFinish(false);
    } else {
        EnableFinish(true);
        EnableNext(false);
    }
    EnableBack();
}

// Runs at each showing of the page. The lists are filled before the texts are set, because
// refilling a box disturbs its edit field.
bool CDataImportFilePropertiesWizPage::OnSetActive()
{
    CWizardSheet* sheet = GetSheet();
    RefillWhenChanged(m_typeCombo, m_types);
    if (m_pCharacterCache != nullptr) {
        // The name boxes are rebuilt at each showing, so persons added to the cache in the
        // meantime appear. The typed names are lost here and come back from m_strAuthor and
        // m_strRecipient below. The two boxes take the same four maps, but in a different order.
        m_authorCombo->clear();
        FillNames(m_authorCombo, m_pCharacterCache->GetNameMap2());
        FillNames(m_authorCombo, m_pCharacterCache->GetNameMap1());
        FillNames(m_authorCombo, m_pCharacterCache->GetNameMap3());
        FillNames(m_authorCombo, m_pCharacterCache->GetNameMap4());
        m_recipientCombo->clear();
        FillNames(m_recipientCombo, m_pCharacterCache->GetNameMap2());
        FillNames(m_recipientCombo, m_pCharacterCache->GetNameMap3());
        FillNames(m_recipientCombo, m_pCharacterCache->GetNameMap1());
        FillNames(m_recipientCombo, m_pCharacterCache->GetNameMap4());
    } else {
        // Without the known persons, the host's remembered names.
        RefillNamesWhenChanged(m_authorCombo, m_authors);
        RefillNamesWhenChanged(m_recipientCombo, m_recipients);
    }
    // Proposes a title from the first file only when both the member and the box are empty, so a
    // typed title is never replaced. A title cleared before going Back is proposed anew on return.
    if (sheet != nullptr && m_strTitle.empty() && m_titleEdit->text().isEmpty() &&
        !sheet->GetAddImportData().GetFileNames().empty())
        m_strTitle = FileTitleOf(sheet->GetAddImportData().GetFileNames().front());
    m_titleEdit->setText(ToQ(m_strTitle));
    m_typeCombo->setEditText(ToQ(m_strType));
    m_authorCombo->SetText(m_strAuthor);
    m_recipientCombo->SetText(m_strRecipient);
    // On the pleading page these edits are hidden but still filled, so Bates values held in the
    // members pass through Save unchanged.
    m_batesStartEdit->setText(ToQ(m_strBatesStart));
    m_batesEndEdit->setText(ToQ(m_strBatesEnd));
    m_dateCheck->setChecked(m_bDateEnabled);
    // m_date starts as the current time, so the picker shows today until another date is set, even
    // while the date box is unticked.
    m_dateEdit->setDate(QDateFromOleDate(m_date));
    m_dateEdit->setEnabled(m_bDateEnabled);
    EnableBack();
    // Called directly because setText sends no textChanged when the title is the same as before.
    UpdateForwardButton();
    if (sheet != nullptr)
        ApplyOcrRule(m_ocrCheck, sheet);
    return true;
}

// Switches only the button that leads forward from this page; the other one keeps the state
// OnInitPage gave it.
void CDataImportFilePropertiesWizPage::UpdateForwardButton()
{
    const bool titled = !m_titleEdit->text().isEmpty();
    CWizardSheet* sheet = GetSheet();
    if (sheet != nullptr && sheet->IsUsingTranscriptPage())
        EnableNext(titled);
    else
        EnableFinish(titled);
}

void CDataImportFilePropertiesWizPage::ReadControls()
{
    m_strTitle = FromQ(m_titleEdit->text());
    m_strType = FromQ(m_typeCombo->currentText());
    m_strAuthor = m_authorCombo->GetText();
    m_strRecipient = m_recipientCombo->GetText();
    m_strBatesStart = FromQ(m_batesStartEdit->text());
    m_strBatesEnd = FromQ(m_batesEndEdit->text());
    m_bDateEnabled = m_dateCheck->isChecked();
    // Read even when the date box is unticked, so the picked day is still there if the user
    // returns and ticks it. Whether it reaches the record depends on m_bDateEnabled.
    m_date = OleDateFromQDate(m_dateEdit->date());
    m_bOCR = m_ocrCheck->isChecked();
}

void CDataImportFilePropertiesWizPage::Save()
{
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    ReadControls();
    // Starting from a copy of the sheet's record keeps what this page does not edit, such as the
    // file names, when the record is handed back.
    CDataImportData record(sheet->GetAddImportData());
    record.SetTitle(m_strTitle, false);
    record.SetType(m_strType);
    record.SetAuthor(m_strAuthor);
    record.SetRecipient(m_strRecipient);
    record.SetBatesStart(m_strBatesStart);
    record.SetBatesEnd(m_strBatesEnd);
    // A null pointer tells StoreSharedFields to leave that field of the copy as it is: the date
    // when its box is unticked, the groups when none were chosen.
    StoreSharedFields(*sheet, record, m_bDateEnabled ? &m_date : nullptr, m_bOCR, m_groupsChosen ? &m_groupIds : nullptr);
}

bool CDataImportFilePropertiesWizPage::OnWizardNext()
{
    // Repeats the button's title test, since OnInitPage enables the button without looking at the
    // title.
    if (m_titleEdit->text().isEmpty())
        return false;
    Save();
    return true;
}

bool CDataImportFilePropertiesWizPage::OnWizardBack()
{
    Save();
    return true;
}

bool CDataImportFilePropertiesWizPage::OnWizardFinish()
{
    if (m_titleEdit->text().isEmpty())
        return false;
    Save();
    // Must follow Save, which has just read both names from the boxes into the members. The cache
    // and the controller are both optional and are passed on as references, so both are checked
    // first.
    if (m_bAddCharacters && m_pCharacterCache != nullptr && m_pCharacterCtlr != nullptr) {
        AddCharacterIfUnknown(*m_pCharacterCache, *m_pCharacterCtlr, m_strAuthor);
        AddCharacterIfUnknown(*m_pCharacterCache, *m_pCharacterCtlr, m_strRecipient);
    }
    return true;
}

void CDataImportFilePropertiesWizPage::OnHelp()
{
    ShowHelpTopic(GetHelpTopic());
}

void CDataImportFilePropertiesWizPage::OnGroups()
{
    if (!m_groups || !m_groups->IsEnabled())
        return;
    // The title comes from the box, because m_strTitle may still hold the text from before the
    // user's latest typing.
    const std::string title = FromQ(m_titleEdit->text());
    // Only a result of 1 marks the groups as chosen, and Save passes m_groupIds to the record only
    // with that mark.
    m_groupsChosen =
        m_groups->ShowGroupsDialog(0, GetDataType(), title.c_str(), m_groupIds, m_groupsChosen, this) == 1;
}

CPleadingsPropsWizPage::CPleadingsPropsWizPage(const std::shared_ptr<IItemDataGroupDlgFn>& groups,
                                               ICharacterCache* cache, ICharacterCtlr* controller,
                                               bool addCharacters)
    : CDataImportFilePropertiesWizPage(groups, cache, controller, addCharacters)
{
    setTitle(QStringLiteral("Pleading Properties"));
    setSubTitle(QStringLiteral("Add the pleading details"));
}

void CPleadingsPropsWizPage::OnInitPage()
{
    // Comes before the base class's work, so the Groups button is already in its final place when
    // it is shown and anchored there.
    HideBatesRow();
    CDataImportFilePropertiesWizPage::OnInitPage();
}

// ---------------------------------------------------------------- research page

CDataImportResearchPropertiesPage::CDataImportResearchPropertiesPage(
    const std::shared_ptr<IItemDataGroupDlgFn>& groups)
    : CWizardPage(kTemplateId), m_date(COleDateTime::GetCurrentTime()), m_groups(groups)
{
    setWindowTitle(QStringLiteral("Data Import Wizard"));
    setTitle(QStringLiteral("Research Properties"));
    setSubTitle(QStringLiteral("Add the research details"));
    PageLabel(this, "Title:", 0, 7, 9, 50);
    m_titleEdit = new QLineEdit(this);
    PlaceControl(m_titleEdit, kIdTitle, 60, 7, 180, 12);
    // Makes one row of caption and editable box and returns the box. The caption sits 2 units
    // lower to line up with the text: y 23 puts the box at 23 and the caption at 25.
    auto combo = [this](const char* label, int id, int y) {
        PageLabel(this, label, 0, 7, y + 2, 50);
        auto* box = new QComboBox(this);
        box->setEditable(true);
        PlaceControl(box, id, 60, y, 180, 12);
        return box;
    };
    m_typeCombo = combo("Type:", kIdType, 23);
    m_authorCombo = combo("Author:", kIdAuthor, 39);
    m_categoryCombo = combo("Category:", kIdCategory, 55);
    m_dateCheck = new QCheckBox(QStringLiteral("Research Date:"), this);
    PlaceControl(m_dateCheck, kIdDateCheck, 7, 73, 65, 10);
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setCalendarPopup(true);
    PlaceControl(m_dateEdit, kIdDate, 75, 71, 80, 12);
    m_ocrCheck = new QCheckBox(QStringLiteral("OCR"), this);
    PlaceControl(m_ocrCheck, kIdOcr, 165, 73, 40, 10);
    PageLabel(this, "Comments:", 0, 7, 88, 50);
    m_commentsEdit = new QPlainTextEdit(this);
    PlaceControl(m_commentsEdit, kIdComments, 60, 87, 180, 32);
    m_groupsButton = MakeButton(this, "&Groups...");
    PlaceControl(m_groupsButton, kIdGroups, 7, 124, 50, 14);
    m_groupsButton->hide();
    // This page has no Next step, so the title governs Finish directly.
    connect(m_titleEdit, &QLineEdit::textChanged, this,
            [this] { EnableFinish(!m_titleEdit->text().isEmpty()); });
    connect(m_dateCheck, &QCheckBox::toggled, m_dateEdit, &QWidget::setEnabled);
    connect(m_groupsButton, &QPushButton::clicked, this, [this] { OnGroups(); });
}

CDataImportResearchPropertiesPage::~CDataImportResearchPropertiesPage() = default;

void CDataImportResearchPropertiesPage::OnInitPage()
{
    for (QComboBox* box : {m_typeCombo, m_authorCombo, m_categoryCombo})
        box->lineEdit()->setMaxLength(255);
    // Research titles may be far longer than the 255 characters allowed on the document page.
    m_titleEdit->setMaxLength(1024);
    if (m_groups && m_groups->IsEnabled()) {
        m_groupsButton->show();
        m_groupsButton->setEnabled(true);
        AnchorControl(m_groupsButton, false, false, false, true);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_titleEdit, m_typeCombo, m_authorCombo, m_categoryCombo})
        AnchorControl(w, true, false, false, false, 0.1);
    AnchorControl(m_commentsEdit, true, true);
}

// Works like the document page's version, but the author is a plain text box filled from the
// host's list, without the character cache. The buttons are set here too, as OnInitPage leaves
// them alone.
bool CDataImportResearchPropertiesPage::OnSetActive()
{
    RefillWhenChanged(m_typeCombo, m_types);
    RefillWhenChanged(m_authorCombo, m_authors);
    RefillWhenChanged(m_categoryCombo, m_categories);
    CWizardSheet* sheet = GetSheet();
    if (sheet != nullptr && m_strTitle.empty() && m_titleEdit->text().isEmpty() &&
        !sheet->GetAddImportData().GetFileNames().empty())
        m_strTitle = FileTitleOf(sheet->GetAddImportData().GetFileNames().front());
    m_titleEdit->setText(ToQ(m_strTitle));
    m_typeCombo->setEditText(ToQ(m_strType));
    m_authorCombo->setEditText(ToQ(m_strAuthor));
    m_categoryCombo->setEditText(ToQ(m_strCategory));
    m_commentsEdit->setPlainText(ToQ(m_strComments));
    m_dateCheck->setChecked(m_bDateEnabled);
    m_dateEdit->setDate(QDateFromOleDate(m_date));
    m_dateEdit->setEnabled(m_bDateEnabled);
    // Drops the button flags from an earlier showing, so the calls that follow start from nothing.
    m_buttons = 0;
    EnableBack();
    EnableFinish(true);
    // This last call decides: Finish ends up off when the title is empty and on otherwise.
    EnableFinish(!m_titleEdit->text().isEmpty());
    if (sheet != nullptr)
        ApplyOcrRule(m_ocrCheck, sheet);
    return true;
}

void CDataImportResearchPropertiesPage::ReadControls()
{
    m_strTitle = FromQ(m_titleEdit->text());
    m_strType = FromQ(m_typeCombo->currentText());
    m_strAuthor = FromQ(m_authorCombo->currentText());
    m_strCategory = FromQ(m_categoryCombo->currentText());
    m_strComments = FromQ(m_commentsEdit->toPlainText());
    m_bDateEnabled = m_dateCheck->isChecked();
    m_date = OleDateFromQDate(m_dateEdit->date());
    m_bOCR = m_ocrCheck->isChecked();
}

void CDataImportResearchPropertiesPage::Save()
{
    CWizardSheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    // Comes after the sheet check, so without a sheet the members keep their earlier values.
    ReadControls();
    CDataImportData record(sheet->GetAddImportData());
    record.SetTitle(m_strTitle, false);
    record.SetType(m_strType);
    record.SetAuthor(m_strAuthor);
    record.SetCategory(m_strCategory);
    record.SetComments(m_strComments);
    StoreSharedFields(*sheet, record, m_bDateEnabled ? &m_date : nullptr, m_bOCR, m_groupsChosen ? &m_groupIds : nullptr);
}

bool CDataImportResearchPropertiesPage::OnWizardBack()
{
    // No title is asked for here, so a half-filled page can be left and its entries are kept.
    Save();
    return true;
}

bool CDataImportResearchPropertiesPage::OnWizardFinish()
{
    if (m_titleEdit->text().isEmpty())
        return false;
    Save();
    return true;
}

void CDataImportResearchPropertiesPage::OnHelp()
{
    ShowHelpTopic(kResearchPropertiesPageHelpTopic);
}

void CDataImportResearchPropertiesPage::OnGroups()
{
    if (!m_groups || !m_groups->IsEnabled())
        return;
    const std::string title = FromQ(m_titleEdit->text());
    // As on the document page, only a result of 1 lets Save store the group ids; the data type is
    // fixed to research.
    m_groupsChosen =
        m_groups->ShowGroupsDialog(0, kDataGroupTypeResearch, title.c_str(), m_groupIds, m_groupsChosen, this) == 1;
}
