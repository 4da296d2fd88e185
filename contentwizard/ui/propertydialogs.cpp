/*
 * Builds and runs the property dialogs for documents, pleadings (a document dialog without the
 * Bates row) and research items, and a panel of read-only online research facts that the research
 * dialog can carry. A dialog takes its values in the constructor, fills its controls once when it
 * is first shown or run, and copies them back to its members on OK. UpdateData moves the values
 * both ways: true means from the controls to the members. Positions are written in font-based
 * dialog units, and the resize handlers work from a fixed starting layout. Small helpers convert
 * dates, register new names and ask before OCR text is dropped.
 */
#include "contentwizard/ui/propertydialogs.h"
#include "contentwizard/ui/helptopics.h"

#include "base/sdlogger.h"
#include "contentwizard/ui/wizardui_p.h"
#include "widgets/charnamecombo.h"
#include "shellbase/helpers.h"
#include "util/messagebox.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

ICharacterCtlr::~ICharacterCtlr() = default;

namespace {

constexpr const char* kTitleRequired = "Title is a required field";
constexpr const char* kOcrRemovalQuestion =
    "Removing OCR will remove the document text from the Word Index and the Search Index, meaning you will not be "
    "able to find the text in searches.\n\nAre you sure you want to continue?";

// Coordinates are in dialog units, like those of the controls beside it. Labels that no code looks
// up later pass 0 as their id.
QLabel* Label(QWidget* parent, const char* text, int id, int x, int y, int w, int h = 8)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    PlaceAt(parent, label, id, x, y, w, h);
    return label;
}

// Hands every name of one map to the box with its id narrowed to int32_t. It neither clears the
// box nor looks for names already there, so calls for several maps add up.
void FillNames(CCharacterNameComboBox* box, const ICharacterCache::NameMap& map)
{
    for (const auto& [name, id] : map)
        box->AddName(name, static_cast<int32_t>(id));
}

}  // namespace

// The result is midnight of the given day. A value that goes through QDateFromOleDate and back
// loses its time of day: 15:30 on some day returns as 00:00 of that day, even if the user changed
// nothing.
COleDateTime OleDateFromQDate(const QDate& date)
{
    return COleDateTime(date.year(), date.month(), date.day(), 0, 0, 0);
}

// A date that is not valid, null included, becomes today, because the date boxes need some day to
// show. The result alone therefore can't tell "no date" from today; the dialogs keep that in
// m_bDateEnabled.
QDate QDateFromOleDate(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return QDate::currentDate();
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

// Adds the person only when both lookups fail. The controller gets the two parts that the cache's
// parser made of the name, and an empty third argument.
void AddCharacterIfUnknown(ICharacterCache& cache, ICharacterCtlr& controller, const std::string& name)
{
    QVFC::LString first;
    QVFC::LString last;
    cache.ParseNameString(QVFC::LString(name), first, last);
    // First the whole text is tried in the second position with an empty first part, which finds a
    // person stored unsplit. Without this step such a person would be added again in split form.
    if (cache.FindCharacter(std::string(), name))
        return;
    if (cache.FindCharacter(first, last))
        return;
    controller.AddCharacter(first, last, std::string());
}

// The second button, No, is the default, so pressing Enter keeps the text. Any answer other than
// Yes counts as a refusal.
bool ConfirmOcrRemoval()
{
    return MessageBoxTypeF(kMbYesNo | kMbIconQuestion | kMbDefButton2, "%s", kOcrRemovalQuestion) == kIdYes;
}

// ---------------------------------------------------------------- document dialog

CDocPropDlg::CDocPropDlg(uint32_t itemId, int32_t icon, const std::string& title, const std::string& type,
                         const std::string& author, const std::string& recipient, const std::string& batesStart,
                         const std::string& batesEnd, const COleDateTime& date, int ocr, bool ocrApplies,
                         const std::vector<std::string>& types, const std::vector<std::string>& authors,
                         const std::vector<std::string>& recipients, bool readOnly, bool ocrEditable,
                         const std::shared_ptr<IItemDataGroupDlgFn>& groups, ICharacterCache* cache,
                         ICharacterCtlr* controller, bool addCharacters, QWidget* parent)
    : CDialog(parent),
      m_hIcon(icon),
      m_strTitle(title),
      m_strType(type),
      m_strAuthor(author),
      m_strRecipient(recipient),
      m_strBatesStart(batesStart),
      m_strBatesEnd(batesEnd),
      m_bDateEnabled(date.GetStatus() == COleDateTime::valid ? 1 : 0),
      m_bOCR(ocr),
      m_bOCRGiven(ocr),
      m_bOCRApplies(ocrApplies),
      m_date(date),
      m_pTypes(&types),
      m_pAuthors(&authors),
      m_pRecipients(&recipients),
      m_bReadOnly(readOnly),
      m_bOCREditable(ocrEditable),
      m_itemId(itemId),
      m_groups(groups),
      m_pCharacterCache(cache),
      m_pCharacterCtlr(controller),
      m_bAddCharacters(addCharacters)
{
    // The three name lists are kept as pointers to the caller's vectors and are read only in
    // OnInitDialog, so those vectors must live at least until the dialog has opened. The controls
    // are only created and placed here; they get their values on opening.
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Document Properties"));
    SetControlId(this, kTemplateId);
    Label(this, "Title:", 0, 7, 9, 50);
    m_titleEdit = new QLineEdit(this);
    PlaceAt(this, m_titleEdit, kIdTitle, 60, 7, 193, 12);
    Label(this, "&Type:", 0, 7, 27, 50);
    m_typeCombo = new QComboBox(this);
    m_typeCombo->setEditable(true);
    PlaceAt(this, m_typeCombo, kIdType, 60, 25, 193, 12);
    Label(this, "&Author:", 0, 7, 45, 50);
    m_authorCombo = new CCharacterNameComboBox(this);
    PlaceAt(this, m_authorCombo, kIdAuthor, 60, 43, 193, 12);
    Label(this, "&Recipient:", 0, 7, 63, 50);
    m_recipientCombo = new CCharacterNameComboBox(this);
    PlaceAt(this, m_recipientCombo, kIdRecipient, 60, 61, 193, 12);
    m_batesLabel = Label(this, "&Bates range:", kIdBatesLabel, 7, 81, 50);
    m_batesStartEdit = new QLineEdit(this);
    PlaceAt(this, m_batesStartEdit, kIdBatesStart, 60, 79, 85, 12);
    m_throughLabel = Label(this, "Thr&ough", kIdThroughLabel, 150, 81, 30);
    m_batesEndEdit = new QLineEdit(this);
    PlaceAt(this, m_batesEndEdit, kIdBatesEnd, 185, 79, 68, 12);
    m_dateCheck = new QCheckBox(QStringLiteral("Document Date"), this);
    PlaceAt(this, m_dateCheck, kIdDateCheck, 7, 99, 65, 10);
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setCalendarPopup(true);
    PlaceAt(this, m_dateEdit, kIdDate, 75, 97, 80, 12);
    m_ocrCheck = new QCheckBox(QStringLiteral("OCR"), this);
    PlaceAt(this, m_ocrCheck, kIdOcr, 165, 99, 40, 10);
    m_groupsButton = MakeButton(this, "&Groups...");
    PlaceAt(this, m_groupsButton, kIdGroups, 7, 124, 50, 14);
    // Stays hidden until OnInitDialog finds a groups object that reports itself enabled.
    m_groupsButton->hide();
    m_okButton = MakeButton(this, "OK");
    PlaceAt(this, m_okButton, kIdOk, 95, 124, 50, 14);
    m_okButton->setDefault(true);
    m_cancelButton = MakeButton(this, "Cancel");
    PlaceAt(this, m_cancelButton, kIdCancel, 149, 124, 50, 14);
    m_closeButton = MakeButton(this, "Close");
    PlaceAt(this, m_closeButton, kIdClose, 149, 124, 50, 14);
    m_closeButton->hide();
    m_helpButton = MakeButton(this, "&Help");
    PlaceAt(this, m_helpButton, kIdHelp, 203, 124, 50, 14);
    // Kept in pixels as the zero point for resizeEvent, which spreads only the size beyond this
    // one.
    m_templateSize = MapDialogRect(QRect(0, 0, 260, 145), font()).size();
    resize(m_templateSize);

    connect(m_okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    // Close shares its place with Cancel and also rejects, so a read-only dialog never reaches
    // accept and stores nothing. OnInitDialog shows just one of the two.
    connect(m_closeButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { DoHelp(); });
    connect(m_groupsButton, &QPushButton::clicked, this, [this] { DoDocumentGroups(); });
    // The signal toggled also fires when code changes the box, but only on a real change of state;
    // OnInitDialog covers the case where nothing changes.
    connect(m_dateCheck, &QCheckBox::toggled, m_dateEdit, &QWidget::setEnabled);
    connect(m_ocrCheck, &QCheckBox::clicked, this, [this] { OnOcrClicked(); });
}

CDocPropDlg::~CDocPropDlg() = default;

QComboBox* CDocPropDlg::AuthorBox() const
{
    return m_authorCombo;
}

QComboBox* CDocPropDlg::RecipientBox() const
{
    return m_recipientCombo;
}

// Moves all values in one direction: true reads the controls into the members, false shows the
// members. Showing does not apply the enabled or read-only states; OnInitDialog sets those
// afterwards.
void CDocPropDlg::UpdateData(bool save)
{
    if (save) {
        m_strTitle = FromQ(m_titleEdit->text());
        m_strType = FromQ(m_typeCombo->currentText());
        m_strAuthor = m_authorCombo->GetText();
        m_strRecipient = m_recipientCombo->GetText();
        m_strBatesStart = FromQ(m_batesStartEdit->text());
        m_strBatesEnd = FromQ(m_batesEndEdit->text());
        m_bDateEnabled = m_dateCheck->isChecked() ? 1 : 0;
        // With the box unchecked, m_date keeps its earlier value and is not marked invalid, so
        // m_date has a meaning only together with m_bDateEnabled.
        if (m_bDateEnabled)
            m_date = OleDateFromQDate(m_dateEdit->date());
        m_bOCR = m_ocrCheck->isChecked() ? 1 : 0;
        return;
    }
    m_titleEdit->setText(ToQ(m_strTitle));
    m_typeCombo->setEditText(ToQ(m_strType));
    m_authorCombo->SetText(m_strAuthor);
    m_recipientCombo->SetText(m_strRecipient);
    m_batesStartEdit->setText(ToQ(m_strBatesStart));
    m_batesEndEdit->setText(ToQ(m_strBatesEnd));
    m_dateCheck->setChecked(m_bDateEnabled != 0);
    m_dateEdit->setDate(QDateFromOleDate(m_date));
    m_ocrCheck->setChecked(m_bOCR != 0);
}

// Runs the setup once, whichever of DoModal and showEvent comes first. The flag is set before the
// call so that a show event raised during setup can't start it a second time.
void CDocPropDlg::EnsureOpened()
{
    if (m_opened)
        return;
    m_opened = true;
    OnInitDialog();
}

// The order matters: limits, then lists, then values, then enabled states, and the read-only state
// last, so that no earlier step can switch a control back on.
void CDocPropDlg::OnInitDialog()
{
    // The limits come before the values because QLineEdit cuts longer text to its limit. A title
    // of 300 characters is shown, and stored on OK, as its first 255.
    m_typeCombo->lineEdit()->setMaxLength(255);
    m_authorCombo->lineEdit()->setMaxLength(255);
    m_recipientCombo->lineEdit()->setMaxLength(255);
    m_titleEdit->setMaxLength(255);
    m_batesStartEdit->setMaxLength(168);
    m_batesEndEdit->setMaxLength(168);
    for (const std::string& type : *m_pTypes)
        m_typeCombo->addItem(ToQ(type));
    if (m_pCharacterCache != nullptr) {
        // Both boxes get the same names, with the maps taken in the order 2, 3, 1, 4. A name found
        // in two maps is passed to the box twice.
        for (CCharacterNameComboBox* box : {m_authorCombo, m_recipientCombo}) {
            FillNames(box, m_pCharacterCache->GetNameMap2());
            FillNames(box, m_pCharacterCache->GetNameMap3());
            FillNames(box, m_pCharacterCache->GetNameMap1());
            FillNames(box, m_pCharacterCache->GetNameMap4());
        }
    } else {
        // Without the known persons, the remembered names are offered.
        for (const std::string& name : *m_pAuthors)
            m_authorCombo->AddName(name, 0);
        for (const std::string& name : *m_pRecipients)
            m_recipientCombo->AddName(name, 0);
    }
    // Must follow the filling of the lists: an empty QComboBox makes the first item added its
    // current text, so an item without a type would otherwise show the first type in the list.
    UpdateData(false);
    if (m_bOCRApplies) {
        m_ocrCheck->setChecked(m_bOCR != 0);
        m_ocrCheck->setEnabled(m_bOCREditable);
    } else {
        // Where OCR does not apply the box is shown checked and locked, whatever value was passed
        // in. A later UpdateData(true) reads it as 1.
        m_ocrCheck->setChecked(true);
        m_ocrCheck->setEnabled(false);
    }
    // Needed besides the toggled connection: a new check box is already unchecked, so for an item
    // without a date UpdateData changes nothing, no signal fires, and the date box would stay
    // enabled.
    m_dateEdit->setEnabled(m_bDateEnabled != 0);
    if (m_bReadOnly) {
        // Close and Help are exempt because they must still work in a read-only dialog. Close has
        // been hidden since construction, so it is shown here in place of OK and Cancel.
        const std::vector<int> keep = {kIdClose, kIdHelp};
        MarkControlsReadOnly(this, &keep);
        for (QLineEdit* edit : {m_titleEdit, m_batesStartEdit, m_batesEndEdit})
            edit->setReadOnly(true);
        m_okButton->hide();
        m_cancelButton->hide();
        m_closeButton->show();
        m_closeButton->setEnabled(true);
        m_helpButton->show();
        m_helpButton->setEnabled(true);
    }
    // Comes after the read-only block, so the groups can be opened from a read-only dialog too.
    if (m_groups && m_groups->IsEnabled()) {
        m_groupsButton->show();
        m_groupsButton->setEnabled(true);
    }
}

// Covers a dialog opened with show() instead of DoModal; after DoModal the call returns at once.
void CDocPropDlg::showEvent(QShowEvent* event)
{
    EnsureOpened();
    CDialog::showEvent(event);
}

// Shares out the extra size: the upper boxes widen by dx, the two Bates boxes split dx, and the
// buttons follow the lower right corner. Below the template size dx and dy are 0, so the controls
// keep their template places instead of shrinking.
void CDocPropDlg::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    const int dx = std::max(0, width() - m_templateSize.width());
    const int dy = std::max(0, height() - m_templateSize.height());
    const QFont f = font();
    auto at = [&](int x, int y, int w, int h) { return ::MapDialogRect(QRect(x, y, w, h), f); };
    for (auto [control, x, y, w] : {std::tuple<QWidget*, int, int, int>{m_titleEdit, 60, 7, 193},
                                    {m_typeCombo, 60, 25, 193},
                                    {m_authorCombo, 60, 43, 193},
                                    {m_recipientCombo, 60, 61, 193}}) {
        QRect r = at(x, control->y() == 0 ? y : y, w, 12);
        r.moveTop(control->y());
        r.setWidth(r.width() + dx);
        control->setGeometry(r);
    }
    // The Bates start box widens to the middle; the end box spans from the
    // middle to the right.
    const int half = dx / 2;
    // For an odd dx the end box takes the spare pixel. With dx = 21, half is 10: the start box
    // widens by 10, the label and the end box move by 10, and the end box widens by 11, so its
    // right edge moves by the full 21.
    QRect start = at(60, 0, 85, 12);
    m_batesStartEdit->setGeometry(start.x(), m_batesStartEdit->y(), start.width() + half, start.height());
    QRect through = at(150, 0, 30, 8);
    m_throughLabel->move(through.x() + half, m_throughLabel->y());
    QRect end = at(185, 0, 68, 12);
    m_batesEndEdit->setGeometry(end.x() + half, m_batesEndEdit->y(), end.width() + dx - half, end.height());
    for (auto [button, x] : {std::pair<QPushButton*, int>{m_okButton, 95}, {m_cancelButton, 149},
                             {m_closeButton, 149}, {m_helpButton, 203}}) {
        QRect r = at(x, 124, 50, 14);
        button->move(r.x() + dx, r.y() + dy);
    }
}

// Asks only when a user unchecks the box of an item that came with OCR. Yes clears m_bOCRGiven, so
// later clicks are silent; No checks the box again and the next attempt asks again. The clicked
// signal does not fire for setChecked, so restoring the box does not lead back here.
void CDocPropDlg::OnOcrClicked()
{
    if (m_ocrCheck->isChecked() || !m_bOCRGiven)
        return;
    if (ConfirmOcrRemoval())
        m_bOCRGiven = 0;
    else
        m_ocrCheck->setChecked(true);
}

// The controls are read before the title is tested, so after a refused OK the members already hold
// the edited values although the dialog stays open.
void CDocPropDlg::accept()
{
    UpdateData(true);
    if (m_strTitle.empty()) {
        MessageBoxF("%s", kTitleRequired);
        m_titleEdit->setFocus();
        return;
    }
    // Runs after the title check, so a refused OK adds nobody. The cache and the controller may
    // each be null; then the typed names are stored in the members but no person is added.
    if (m_bAddCharacters && m_pCharacterCache != nullptr && m_pCharacterCtlr != nullptr) {
        AddCharacterIfUnknown(*m_pCharacterCache, *m_pCharacterCtlr, m_authorCombo->GetText());
        AddCharacterIfUnknown(*m_pCharacterCache, *m_pCharacterCtlr, m_recipientCombo->GetText());
    }
    CDialog::accept();
}

int CDocPropDlg::DoModal()
{
    EnsureOpened();
    return CDialog::DoModal();
}

void CDocPropDlg::DoDocumentGroups()
{
    ShowItemGroups(kDataGroupTypeDocument);
}

// Shared by the document and pleading variants, which differ only in the data type they pass. The
// title handed over is the stored one, not text still being typed.
void CDocPropDlg::ShowItemGroups(int32_t dataType)
{
    if (!m_groups || !m_groups->IsEnabled())
        return;
    std::list<uint32_t> none;
    m_groups->ShowGroupsDialog(m_itemId, dataType, m_strTitle.c_str(), none, false, this);
}

void CDocPropDlg::DoHelp()
{
    ShowHelpTopic(kDocumentDialogHelpTopic);
}

// Closes the gap left by the Bates row. The step is the distance between the recipient and Bates
// rows, 79 - 61 = 18 units, so the date box goes from 97 to 79. Call it once only: the two
// measured boxes do not move, so a second call would shift the date row by another 18.
void CDocPropDlg::HideBatesRow()
{
    const int step = m_batesStartEdit->y() - m_recipientCombo->y();
    for (QWidget* w : std::initializer_list<QWidget*>{m_batesStartEdit, m_batesEndEdit, m_batesLabel, m_throughLabel})
        w->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_dateCheck, m_dateEdit, m_ocrCheck})
        w->move(w->x(), w->y() - step);
    // The same test that shows the button in OnInitDialog; a button that stays hidden needs no
    // move.
    if (m_groups && m_groups->IsEnabled())
        m_groupsButton->move(m_groupsButton->x(), m_groupsButton->y() - step);
}

// The base setup comes first because it shows the groups button, and then the row is taken out of
// the finished layout. The Bates boxes are only hidden, so UpdateData still carries their values
// through unchanged.
void CPleadingPropDlg::OnInitDialog()
{
    setWindowTitle(QStringLiteral("Pleading Properties"));
    CDocPropDlg::OnInitDialog();
    HideBatesRow();
}

void CPleadingPropDlg::DoDocumentGroups()
{
    ShowItemGroups(kDataGroupTypePleading);
}

void CPleadingPropDlg::DoHelp()
{
    ShowHelpTopic(kPleadingDialogHelpTopic);
}

// ---------------------------------------------------------------- online research panel

CHarlscopeProperties::CHarlscopeProperties(const std::string& flagsUpdated, const std::string& researchEvent,
                                           const std::string& database, const std::string& requestTime,
                                           const QPixmap* picture, QWidget* parent)
    : QWidget(parent),
      m_strFlagsUpdated(flagsUpdated),
      m_strResearchEvent(researchEvent),
      m_strDatabase(database),
      m_strRequestTime(requestTime)
{
    // The picture is copied, so the caller's pixmap need not outlive this constructor; null leaves
    // the flag picture empty.
    if (picture != nullptr)
        m_flagPicture = *picture;
    setFont(DialogFont());
    SetControlId(this, kTemplateId);
    // Qt shows child widgets along with their parent unless they were hidden explicitly, so
    // without this the empty panel would appear when the dialog opens.
    hide();
}

// Works from the template and the font, so it gives the same height whether or not Create has run
// and however the panel has been resized.
int CHarlscopeProperties::TemplateHeightPixels() const
{
    return ::MapDialogRect(QRect(0, 0, 260, 96), font()).height();
}

// Builds the controls on the first call only. The texts are copied into the controls here, so a
// later change to the members would not show.
void CHarlscopeProperties::Create()
{
    if (m_created)
        return;
    m_created = true;
    Label(this, "Quillmark Flag Status:", 0, 7, 7, 90);
    auto* picture = new QLabel(this);
    PlaceAt(this, picture, kIdFlagPicture, 100, 5, 16, 16);
    if (!m_flagPicture.isNull())
        picture->setPixmap(m_flagPicture);
    auto edit = [this](int id, const std::string& text, int y, int h) {
        auto* e = new QLineEdit(ToQ(text), this);
        e->setReadOnly(true);
        PlaceAt(this, e, id, 100, y, 153, h);
        return e;
    };
    Label(this, "Quillmark Flags Updated:", 0, 7, 25, 90);
    edit(kIdUpdated, m_strFlagsUpdated, 23, 12);
    Label(this, "Harlscope Research Event:", 0, 7, 41, 90);
    auto* event = new QPlainTextEdit(ToQ(m_strResearchEvent), this);
    event->setReadOnly(true);
    event->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PlaceAt(this, event, kIdEvent, 100, 39, 153, 24);
    Label(this, "Harlscope Database:", kIdDatabaseLabel, 7, 69, 90);
    edit(kIdDatabase, m_strDatabase, 67, 12);
    Label(this, "Date/Time of Request:", kIdRequestLabel, 7, 85, 90);
    edit(kIdRequest, m_strRequestTime, 83, 12);
    resize(::MapDialogRect(QRect(0, 0, 260, 96), font()).size());
    m_startSize = size();
    // Records the controls that take part in resizing, with their starting rectangles. Those below
    // the event box are marked to move down; the flag picture and the upper labels are left out
    // and stay put.
    for (int id : {kIdUpdated, kIdEvent, kIdDatabase, kIdRequest, kIdDatabaseLabel, kIdRequestLabel}) {
        QWidget* control = FindControl(this, id);
        const bool lower = id == kIdDatabase || id == kIdRequest || id == kIdDatabaseLabel || id == kIdRequestLabel;
        m_placed.push_back({control, control->geometry(), lower});
    }
}

void CHarlscopeProperties::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_created)
        return;
    const int dx = std::max(0, width() - m_startSize.width());
    const int dy = std::max(0, height() - m_startSize.height());
    // Each rectangle is worked out from its recorded start, so rounding or repeated events can't
    // add up. If the panel grows by 20 and 10 pixels, the database box widens by 20 and moves down
    // 10, while its label only moves down.
    for (const Placed& placed : m_placed) {
        QRect r = placed.start;
        if (placed.moveDown)
            r.translate(0, dy);
        const int id = ::ControlId(placed.control);
        if (id != kIdDatabaseLabel && id != kIdRequestLabel)
            r.setWidth(r.width() + dx);
        placed.control->setGeometry(r);
    }
}

// ---------------------------------------------------------------- research dialog

CResearchPropertiesDlg::CResearchPropertiesDlg(int32_t icon, bool readOnly, bool ocrEditable, bool ocrApplies,
                                               const std::shared_ptr<IItemDataGroupDlgFn>& groups, QWidget* parent)
    : CDialog(parent),
      m_hIcon(icon),
      m_bReadOnly(readOnly),
      m_bOCREditable(ocrEditable),
      m_bOCRApplies(ocrApplies),
      m_groups(groups)
{
    // Gives the date box a starting day for a new item; the text members are left at their
    // defaults.
    m_date = COleDateTime::GetCurrentTime();
    BuildControls();
}

// Passes three empty lists on, so the combo boxes offer no choices and only take typed text.
CResearchPropertiesDlg::CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title,
                                               std::string type, std::string author, std::string category,
                                               COleDateTime date, bool ocr, std::string comments, bool readOnly,
                                               bool ocrEditable, bool ocrApplies,
                                               const std::shared_ptr<IItemDataGroupDlgFn>& groups)
    : CResearchPropertiesDlg(parent, icon, itemId, std::move(title), std::move(type), std::move(author),
                             std::move(category), date, ocr, std::move(comments), {}, {}, {}, readOnly, ocrEditable,
                             ocrApplies, groups)
{
}

CResearchPropertiesDlg::CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title,
                                               std::string type, std::string author, std::string category,
                                               COleDateTime date, bool ocr, std::string comments,
                                               std::vector<std::string> types, std::vector<std::string> authors,
                                               std::vector<std::string> categories, bool readOnly, bool ocrEditable,
                                               bool ocrApplies, const std::shared_ptr<IItemDataGroupDlgFn>& groups)
    : CDialog(parent),
      m_strTitle(std::move(title)),
      m_strType(std::move(type)),
      m_strAuthor(std::move(author)),
      m_strCategory(std::move(category)),
      m_bOCR(ocr),
      m_bOCRGiven(ocr),
      m_strComments(std::move(comments)),
      m_itemId(itemId),
      m_hIcon(icon),
      m_types(std::move(types)),
      m_authors(std::move(authors)),
      m_categories(std::move(categories)),
      m_bReadOnly(readOnly),
      m_bOCREditable(ocrEditable),
      m_bOCRApplies(ocrApplies),
      m_groups(groups)
{
    // Sets members only, so it can run before the controls exist.
    SetDate(date);
    BuildControls();
}

// Adds the online research panel to the plain dialog. It passes false for ocrApplies, so the OCR
// box appears checked and locked.
CResearchPropertiesDlg::CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title,
                                               std::string type, std::string author, std::string category,
                                               COleDateTime date, bool ocr, std::string comments,
                                               std::vector<std::string> types, std::vector<std::string> authors,
                                               std::vector<std::string> categories, int32_t unused,
                                               std::string flagsUpdated, std::string researchEvent,
                                               std::string database, std::string requestTime, bool readOnly,
                                               bool ocrEditable, const std::shared_ptr<IItemDataGroupDlgFn>& groups)
    : CResearchPropertiesDlg(parent, icon, itemId, std::move(title), std::move(type), std::move(author),
                             std::move(category), date, ocr, std::move(comments), std::move(types),
                             std::move(authors), std::move(categories), readOnly, ocrEditable, false, groups)
{
    (void)unused;
    // The panel is only constructed here; OnInitDialog creates its controls and makes room for it.
    // OnInitDialog looks for the panel once, so it must be set before the dialog opens.
    m_pHarlscope = std::make_unique<CHarlscopeProperties>(flagsUpdated, researchEvent, database, requestTime,
                                                          nullptr, this);
}

CResearchPropertiesDlg::CResearchPropertiesDlg(QWidget* parent, int32_t icon, uint32_t itemId, std::string title,
                                               std::string type, std::string author, std::string category,
                                               COleDateTime date, bool ocr, std::string comments,
                                               std::vector<std::string> types, std::vector<std::string> authors,
                                               std::vector<std::string> categories, int32_t unused,
                                               std::string flagsUpdated, std::string researchEvent,
                                               std::string database, std::string requestTime,
                                               const QPixmap& flagPicture, bool readOnly, bool ocrEditable,
                                               const std::shared_ptr<IItemDataGroupDlgFn>& groups)
    : CResearchPropertiesDlg(parent, icon, itemId, std::move(title), std::move(type), std::move(author),
                             std::move(category), date, ocr, std::move(comments), std::move(types),
                             std::move(authors), std::move(categories), readOnly, ocrEditable, false, groups)
{
    (void)unused;
    // The pointer is used only during the panel's construction, which copies the picture.
    m_pHarlscope = std::make_unique<CHarlscopeProperties>(flagsUpdated, researchEvent, database, requestTime,
                                                          &flagPicture, this);
}

CResearchPropertiesDlg::~CResearchPropertiesDlg()
{
    // The panel is the dialog's child as well: it goes first, once.
    m_pHarlscope.reset();
}

// A date that is not valid turns the date off and puts the current time in m_date, so the disabled
// box shows today. Only members change: on an open dialog the controls follow at the next
// UpdateData(false).
void CResearchPropertiesDlg::SetDate(const COleDateTime& date)
{
    if (date.GetStatus() == COleDateTime::valid) {
        m_bDateEnabled = true;
        m_date = date;
    } else {
        m_bDateEnabled = false;
        m_date = COleDateTime::GetCurrentTime();
    }
}

// Runs in both constructors that do not delegate, and leaves the controls empty. OnInitDialog
// fills them, so the limits and the list contents are not in force before opening.
void CResearchPropertiesDlg::BuildControls()
{
    setFont(DialogFont());
    setWindowTitle(QStringLiteral("Research Properties"));
    SetControlId(this, kTemplateId);
    Label(this, "Title:", 0, 7, 9, 50);
    m_titleEdit = new QLineEdit(this);
    PlaceAt(this, m_titleEdit, kIdTitle, 60, 7, 193, 12);
    // The label sits 2 units lower than its box so that the two texts line up: a box at 25 has its
    // label at 27.
    auto combo = [this](const char* label, int id, int y) {
        Label(this, label, 0, 7, y + 2, 50);
        auto* box = new QComboBox(this);
        box->setEditable(true);
        PlaceAt(this, box, id, 60, y, 193, 12);
        return box;
    };
    m_typeCombo = combo("Type:", kIdType, 25);
    m_authorCombo = combo("Author:", kIdAuthor, 43);
    m_categoryCombo = combo("Category:", kIdCategory, 61);
    m_dateCheck = new QCheckBox(QStringLiteral("Research Date:"), this);
    PlaceAt(this, m_dateCheck, kIdDateCheck, 7, 81, 65, 10);
    m_dateEdit = new QDateEdit(this);
    m_dateEdit->setCalendarPopup(true);
    PlaceAt(this, m_dateEdit, kIdDate, 75, 79, 80, 12);
    m_ocrCheck = new QCheckBox(QStringLiteral("OCR"), this);
    PlaceAt(this, m_ocrCheck, kIdOcr, 165, 81, 40, 10);
    Label(this, "Comments:", 0, 7, 97, 50);
    m_commentsEdit = new QPlainTextEdit(this);
    PlaceAt(this, m_commentsEdit, kIdComments, 7, 107, 246, 40);
    m_separator = new QFrame(this);
    m_separator->setFrameShape(QFrame::HLine);
    PlaceAt(this, m_separator, kIdSeparator, 7, 151, 246, 2);
    // Appears only with the research panel, as the line above it.
    m_separator->hide();
    m_groupsButton = MakeButton(this, "&Groups...");
    PlaceAt(this, m_groupsButton, kIdGroups, 7, 156, 50, 14);
    m_groupsButton->hide();
    m_okButton = MakeButton(this, "OK");
    PlaceAt(this, m_okButton, kIdOk, 95, 156, 50, 14);
    m_okButton->setDefault(true);
    m_cancelButton = MakeButton(this, "Cancel");
    PlaceAt(this, m_cancelButton, kIdCancel, 149, 156, 50, 14);
    m_helpButton = MakeButton(this, "&Help");
    PlaceAt(this, m_helpButton, kIdHelp, 203, 156, 50, 14);
    resize(::MapDialogRect(QRect(0, 0, 260, 177), font()).size());
    connect(m_okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_helpButton, &QPushButton::clicked, this, [] { ShowHelpTopic(kResearchDialogHelpTopic); });
    connect(m_groupsButton, &QPushButton::clicked, this, [this] { OnGroups(); });
    connect(m_dateCheck, &QCheckBox::toggled, m_dateEdit, &QWidget::setEnabled);
    connect(m_ocrCheck, &QCheckBox::clicked, this, [this] {
        if (m_ocrCheck->isChecked() || !m_bOCRGiven)
            return;
        if (ConfirmOcrRemoval())
            m_bOCRGiven = false;
        else
            m_ocrCheck->setChecked(true);
    });
}

// Makes room for the panel between the separator and the buttons. In template units the dialog
// grows from 177 to 273, the panel takes about 153 to 249, and the buttons move from 156 to about
// 249.
void CResearchPropertiesDlg::AddHarlscope()
{
    if (!m_pHarlscope)
        return;
    // The controls must exist before show(): Qt does not show children added to a parent that is
    // already visible.
    if (!m_pHarlscope->IsCreated())
        m_pHarlscope->Create();
    m_pHarlscope->show();
    m_separator->show();
    const int grow = m_pHarlscope->TemplateHeightPixels();
    resize(width(), height() + grow);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first free row
    // below the separator.
    const int top = m_separator->geometry().bottom() + 1;
    m_pHarlscope->move(0, top);
    const int below = top + m_pHarlscope->height();
    for (QPushButton* b : {m_okButton, m_cancelButton, m_helpButton})
        b->move(b->x(), below);
    m_groupsButton->move(m_groupsButton->x(), below);
}

void CResearchPropertiesDlg::UpdateData(bool save)
{
    if (save) {
        m_strTitle = FromQ(m_titleEdit->text());
        m_strType = FromQ(m_typeCombo->currentText());
        m_strAuthor = FromQ(m_authorCombo->currentText());
        m_strCategory = FromQ(m_categoryCombo->currentText());
        m_strComments = FromQ(m_commentsEdit->toPlainText());
        m_bDateEnabled = m_dateCheck->isChecked();
        // Stored even with the box unchecked; GetDate is what turns a switched-off date into an
        // invalid one.
        m_date = OleDateFromQDate(m_dateEdit->date());
        m_bOCR = m_ocrCheck->isChecked();
        return;
    }
    m_titleEdit->setText(ToQ(m_strTitle));
    m_typeCombo->setEditText(ToQ(m_strType));
    m_authorCombo->setEditText(ToQ(m_strAuthor));
    m_categoryCombo->setEditText(ToQ(m_strCategory));
    m_commentsEdit->setPlainText(ToQ(m_strComments));
    m_dateCheck->setChecked(m_bDateEnabled);
    m_dateEdit->setDate(QDateFromOleDate(m_date));
    m_ocrCheck->setChecked(m_bOCR);
}

// Guards itself with m_opened, because both DoModal and showEvent call it. The panel is added
// first, since it changes the layout that is recorded at the end.
void CResearchPropertiesDlg::OnInitDialog()
{
    if (m_opened)
        return;
    m_opened = true;
    if (m_pHarlscope)
        AddHarlscope();
    for (QComboBox* box : {m_typeCombo, m_authorCombo, m_categoryCombo})
        box->lineEdit()->setMaxLength(255);
    m_titleEdit->setMaxLength(1024);
    for (const std::string& t : m_types)
        m_typeCombo->addItem(ToQ(t));
    for (const std::string& a : m_authors)
        m_authorCombo->addItem(ToQ(a));
    for (const std::string& c : m_categories)
        m_categoryCombo->addItem(ToQ(c));
    // After the lists, because the first item added to an empty combo box becomes its text and
    // would hide the item's own value.
    UpdateData(false);
    // For an item without a date the check box does not change state, so toggled does not fire and
    // the date box has to be disabled here.
    m_dateEdit->setEnabled(m_bDateEnabled);
    if (m_bReadOnly) {
        MarkControlsReadOnly(this, nullptr);
        m_titleEdit->setReadOnly(true);
        m_commentsEdit->setReadOnly(true);
        m_helpButton->setEnabled(true);
    }
    // Done after the read-only step, so the groups stay reachable for a read-only item.
    if (m_groups && m_groups->IsEnabled()) {
        m_groupsButton->show();
        m_groupsButton->setEnabled(true);
    }
    if (m_bOCRApplies) {
        m_ocrCheck->setChecked(m_bOCR);
        m_ocrCheck->setEnabled(m_bOCREditable);
    } else {
        m_ocrCheck->setChecked(true);
        m_ocrCheck->setEnabled(false);
    }
    // This is the zero point for resizeEvent. Taken before AddHarlscope, it would hold the old
    // button places, and the first resize would put the buttons back on top of the panel.
    m_openedSize = size();
    std::vector<QWidget*> controls = {m_okButton, m_cancelButton, m_helpButton, m_titleEdit, m_typeCombo,
                                      m_authorCombo, m_categoryCombo, m_separator, m_commentsEdit, m_groupsButton};
    if (m_pHarlscope && m_pHarlscope->IsCreated())
        controls.push_back(m_pHarlscope.get());
    for (QWidget* c : controls)
        m_placed.push_back({c, c->geometry()});
}

void CResearchPropertiesDlg::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    // AddHarlscope resizes the dialog while m_placed is still empty; such early events must not
    // touch the layout.
    if (!m_opened || m_placed.empty())
        return;
    const int dx = std::max(0, width() - m_openedSize.width());
    const int dy = std::max(0, height() - m_openedSize.height());
    const bool panel = m_pHarlscope && m_pHarlscope->IsCreated();
    // Positions come from the recorded rectangles, not the current ones, so repeated resizing does
    // not add up. Extra height goes to just one control: the panel if there is one, otherwise the
    // comments box. Growing both would push the comments box over the separator and the panel.
    for (const Placed& placed : m_placed) {
        QRect r = placed.start;
        QWidget* c = placed.control;
        if (c == m_okButton || c == m_cancelButton || c == m_helpButton) {
            r.translate(dx, dy);
        } else if (c == m_titleEdit || c == m_typeCombo || c == m_authorCombo || c == m_categoryCombo ||
                   c == m_separator) {
            r.setWidth(r.width() + dx);
        } else if (c == m_commentsEdit) {
            r.setWidth(r.width() + dx);
            if (!panel)
                r.setHeight(r.height() + dy);
        } else if (c == m_pHarlscope.get()) {
            r.setSize(r.size() + QSize(dx, dy));
        } else if (c == m_groupsButton) {
            r.translate(0, dy);
        }
        c->setGeometry(r);
    }
}

void CResearchPropertiesDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    CDialog::showEvent(event);
}

int CResearchPropertiesDlg::DoModal()
{
    OnInitDialog();
    return CDialog::DoModal();
}

// An empty title keeps the dialog open with the cursor in the title box. By then UpdateData has
// already put the edited values in the members.
void CResearchPropertiesDlg::accept()
{
    UpdateData(true);
    if (m_strTitle.empty()) {
        MessageBoxF("%s", kTitleRequired);
        m_titleEdit->setFocus();
        return;
    }
    CDialog::accept();
}

// Returns the stored date, marked invalid when the date is switched off, so callers can test the
// status alone. The mark is set on m_date itself and stays until SetDate or a saving UpdateData
// replaces the value.
COleDateTime CResearchPropertiesDlg::GetDate()
{
    // Before opening, the box is still unchecked whatever date was given; reading it then would
    // switch off a valid date, so the stored flag is used.
    if (m_dateCheck != nullptr && m_opened)
        m_bDateEnabled = m_dateCheck->isChecked();
    if (!m_bDateEnabled)
        m_date.SetStatus(COleDateTime::invalid);
    return m_date;
}

void CResearchPropertiesDlg::OnGroups()
{
    if (!m_groups || !m_groups->IsEnabled())
        return;
    std::list<uint32_t> none;
    m_groups->ShowGroupsDialog(m_itemId, kDataGroupTypeResearch, m_strTitle.c_str(), none, false, this);
}
