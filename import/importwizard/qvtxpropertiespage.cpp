/*
 * Lets the user complete the details of a transcript before import: type, names, volume, date,
 * title, side, status, comment and groups. The wizard owns the auxiliary record; entering the page
 * fills the boxes from it, and Next checks the boxes and writes them back, with title and groups
 * also going to one source record. In between, the title follows type, names and volume until the
 * user edits it, which one flag tracks. That flag is also raised by the page's own writes to the
 * title box, so code that sets the title must put the flag right afterwards. Picked list names are
 * split into last and first name.
 */
#include "import/importwizard/qvtxpropertiespage.h"

#include "base/lascii.h"
#include "util/parsenamestring.h"
#include "import/importwizard/helptopics.h"
#include "import/importwizard/txwizard.h"
#include "widgets/charnamecombo.h"
#include "shellbase/helpers.h"
#include "transcript/stream/auxdata.h"
#include "util/messagebox.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace {

// Flags of the auxiliary data the page writes.
constexpr uint32_t kAuxDraft = 0x01;
constexpr uint32_t kAuxSigned = 0x10;
constexpr uint32_t kAuxPlaintiff = 0x100;
constexpr uint32_t kAuxDefendant = 0x200;

// Counted in QString units (UTF-16), so a character outside the basic plane takes two.
constexpr int kCommentLimit = 1023;

// Text of nothing but white space gives an empty string; the early return is needed because substr
// throws when it starts at npos.
std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos)
        return {};
    const size_t end = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(begin, end - begin + 1);
}

// File name without folder and last extension: "c:\dep\smith.v2.ptf" gives "smith.v2". Both slash
// kinds end a folder. A dot in first place is no extension, so ".ptf" stays ".ptf" and does not
// become empty.
std::string TitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string Text(const QComboBox* box) { return FromQString(box->currentText()); }

// A name box's list entry stands selected while its text is shown.
bool HasSelectedEntry(const QComboBox* box)
{
    // The index alone is not enough: in an editable box the user can type over a picked entry
    // while the index still points at it.
    const int index = box->currentIndex();
    return index >= 0 && box->itemText(index) == box->currentText();
}

}  // namespace

// The default split hands over to the free function of the same name; the leading :: is needed, as
// the plain name would find this member. Results pass through LString because the free function
// fills that type.
void IPersonNameProvider::ParseNameString(const std::string& name, std::string& first, std::string& last)
{
    QVFC::LString firstName;
    QVFC::LString lastName;
    ::ParseNameString(QVFC::LString(name), firstName, lastName, {});
    first = firstName;
    last = lastName;
}

// Both helpers may be null: without a name provider the name lists stay empty and picked names are
// not split, without a group function the Groups button stays hidden.
CQvTxPropertiesPage::CQvTxPropertiesPage(std::shared_ptr<IItemDataGroupDlgFn> dataGroupFn,
                                         IPersonNameProvider* nameProvider, int32_t pageArg1, int32_t pageArg2,
                                         bool update, int32_t groupContext)
    : CTXWizPage(kIddTxProperties),
      m_nGroupContext(groupContext),
      m_dataGroupFn(std::move(dataGroupFn)),
      m_pNameProvider(nameProvider),
      m_pageArg1(pageArg1),
      m_pageArg2(pageArg2)
{
    m_bUpdate = update;
}

CQvTxPropertiesPage::~CQvTxPropertiesPage() = default;

// Null when the page has no wizard or one of another class. The accessors below lean on this and
// answer null, an empty path or -1 then.
CTXImportWizard* CQvTxPropertiesPage::GetTxWizard() const { return qobject_cast<CTXImportWizard*>(GetWizard()); }

// Points into the wizard's own record, so what OnNext writes through it is at once the wizard's
// data.
CTXAuxData* CQvTxPropertiesPage::AuxData() const
{
    CTXImportWizard* wizard = GetTxWizard();
    return wizard ? &wizard->m_aux : nullptr;
}

std::string CQvTxPropertiesPage::SourcePath() const
{
    CTXImportWizard* wizard = GetTxWizard();
    return wizard ? wizard->m_strSourcePath : std::string();
}

int32_t CQvTxPropertiesPage::ChosenKind() const
{
    CTXImportWizard* wizard = GetTxWizard();
    return wizard ? wizard->m_nRunKind : -1;
}

std::vector<STXImportSource>* CQvTxPropertiesPage::Sources() const
{
    CTXImportWizard* wizard = GetTxWizard();
    return wizard ? &wizard->m_sources : nullptr;
}

bool CQvTxPropertiesPage::CreateControls()
{
    // The buddy receives the focus when the user presses the letter marked with & in the label, so
    // a control must exist before its label is made.
    auto label = [this](const char* text, QWidget* buddy, int x, int y, int w) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setBuddy(buddy);
        PlaceControl(l, 0, x, y, w, 8);
    };
    auto nameBox = [this] {
        auto* box = new CCharacterNameComboBox(this);
        // Enter on a typed name must not add it to the list; the entries stay those the name
        // provider gave.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->installEventFilter(this);
        return box;
    };

    // In the template's order, which is also the tab order.
    m_pType = new QComboBox(this);
    // The order must match the values of EWitnessType: CurrentType casts the index to the type,
    // and LoadFromAuxData casts the type back to an index.
    m_pType->addItems({QStringLiteral("Fact Witness"), QStringLiteral("Expert"), QStringLiteral("Court Transcript"),
                       QStringLiteral("Other")});
    label("&Type:", m_pType, 7, 9, 30);
    PlaceControl(m_pType, kIdPropType, 40, 7, 90, 13);
    m_pStatus = new QComboBox(this);
    // Index 0 is draft and 1 is final; OnStatusChange, LoadFromAuxData and OnNext rely on these
    // positions.
    m_pStatus->addItems({QStringLiteral("Draft"), QStringLiteral("Final")});
    label("&Status:", m_pStatus, 138, 9, 30);
    PlaceControl(m_pStatus, kIdPropStatus, 170, 7, 60, 13);
    m_pLast = nameBox();
    label("&Last:", m_pLast, 7, 27, 30);
    PlaceControl(m_pLast, kIdPropLast, 40, 25, 110, 13);
    m_pFirst = nameBox();
    label("Fir&st:", m_pFirst, 156, 27, 26);
    PlaceControl(m_pFirst, kIdPropFirst, 184, 25, 90, 13);
    m_pVolume = new QLineEdit(this);
    label("&Vol:", m_pVolume, 280, 27, 18);
    PlaceControl(m_pVolume, kIdPropVolume, 300, 25, 28, 13);
    m_pDate = new QDateEdit(this);
    m_pDate->setCalendarPopup(true);
    m_pDate->setAlignment(Qt::AlignRight);
    label("Da&te:", m_pDate, 7, 45, 30);
    PlaceControl(m_pDate, kIdPropDate, 40, 43, 90, 13);
    m_pTitle = new QLineEdit(this);
    m_pTitle->installEventFilter(this);
    label("T&itle:", m_pTitle, 7, 63, 30);
    PlaceControl(m_pTitle, kIdPropTitle, 40, 61, 288, 13);
    m_pAttorney = nameBox();
    label("Ta&king attorney:", m_pAttorney, 7, 81, 60);
    PlaceControl(m_pAttorney, kIdPropAttorney, 70, 79, 160, 13);
    m_pSide = new QComboBox(this);
    // Index 1 is the defendant for OnNext and LoadFromAuxData, so the order is fixed.
    m_pSide->addItems({QStringLiteral("Plaintiff"), QStringLiteral("Defendant")});
    label("For:", m_pSide, 238, 81, 18);
    PlaceControl(m_pSide, kIdPropSide, 258, 79, 70, 13);
    m_pComment = new QPlainTextEdit(this);
    m_pComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pComment->setTabChangesFocus(true);
    label("&Comment:", m_pComment, 7, 97, 40);
    PlaceControl(m_pComment, kIdPropComment, 7, 107, 321, 44);
    m_pGroups = new QPushButton(QStringLiteral("&Groups..."), this);
    // Keeps Enter in another field from pressing this button in a dialog.
    m_pGroups->setAutoDefault(false);
    PlaceControl(m_pGroups, kIdPropGroups, 278, 41, 50, 14);
    m_pGroups->hide();
    m_pGroups->setEnabled(false);

    // Connected after the boxes are made and filled: adding the first items already changes the
    // current index, and the handlers reach for other controls of the page.
    connect(m_pTitle, &QLineEdit::textChanged, this, [this] { OnTitleEdited(); });
    connect(m_pVolume, &QLineEdit::textChanged, this, [this] { UpdateAutoTitle(); });
    connect(m_pDate, &QDateEdit::dateChanged, this, [this] { UpdateAutoTitle(); });
    connect(m_pStatus, &QComboBox::currentIndexChanged, this, [this] { OnStatusChange(); });
    for (QComboBox* box : {m_pType, m_pSide})
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            UpdateAutoTitle();
            UpdateNameBoxes();
        });
    connect(m_pGroups, &QPushButton::clicked, this, [this] { OnGroups(); });
    // activated comes only from a user's choice, so setCurrentIndex in the page's code does not
    // split names. eventFilter runs the same handlers when the focus leaves.
    connect(m_pLast, &QComboBox::activated, this, [this] { OnLastNamePicked(); });
    connect(m_pFirst, &QComboBox::activated, this, [this] { OnFirstNamePicked(); });
    connect(m_pComment, &QPlainTextEdit::textChanged, this, [this] {
        // The comment field holds 1023 characters; more is cut, never refused.
        const QString text = m_pComment->toPlainText();
        if (text.size() > kCommentLimit) {
            // setPlainText would emit textChanged again and re-enter this handler. It also puts
            // the cursor at the start, hence the move to the end, where typing goes on.
            const QSignalBlocker block(m_pComment);
            m_pComment->setPlainText(text.left(kCommentLimit));
            m_pComment->moveCursor(QTextCursor::End);
        }
    });
    return true;
}

// Catches names that were typed to match a list entry and never activated, and a title left empty.
// The event is only observed; the base class still decides on it.
bool CQvTxPropertiesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_pTitle)
            OnTitleKillFocus();
        else if (watched == m_pLast)
            OnLastNamePicked();
        else if (watched == m_pFirst)
            OnFirstNamePicked();
    }
    return CTXWizPage::eventFilter(watched, event);
}

bool CQvTxPropertiesPage::InitPage()
{
    CTXWizPage::InitPage();
    m_pLast->lineEdit()->setMaxLength(64);
    m_pFirst->lineEdit()->setMaxLength(63);
    m_pVolume->setMaxLength(127);
    m_pAttorney->lineEdit()->setMaxLength(127);
    m_pTitle->setMaxLength(127);
    if (m_pNameProvider) {
        auto add = [](QComboBox* box, const CPersonNameList& list) {
            for (const auto& [name, value] : list)
                static_cast<CCharacterNameComboBox*>(box)->AddName(name, value);
        };
        // The lists are fetched once each, as the attorney box takes all four while the last and
        // first name boxes take two each.
        const CPersonNameList list1 = m_pNameProvider->GetNameList1();
        const CPersonNameList list2 = m_pNameProvider->GetNameList2();
        const CPersonNameList list3 = m_pNameProvider->GetNameList3();
        const CPersonNameList list4 = m_pNameProvider->GetNameList4();
        // Adding to an empty combo box can select its first entry; the signals stay blocked until
        // the index is back at -1, so no name appears chosen.
        const QSignalBlocker blockLast(m_pLast);
        const QSignalBlocker blockFirst(m_pFirst);
        const QSignalBlocker blockAttorney(m_pAttorney);
        for (const CPersonNameList* list : {&list2, &list1, &list3, &list4})
            add(m_pAttorney, *list);
        add(m_pLast, list1);
        add(m_pLast, list4);
        add(m_pFirst, list2);
        add(m_pFirst, list3);
        for (QComboBox* box : {m_pLast, m_pFirst, m_pAttorney})
            box->setCurrentIndex(-1);
    }
    if (m_dataGroupFn && m_dataGroupFn->IsEnabled()) {
        m_pGroups->show();
        m_pGroups->setEnabled(true);
    }
    return true;
}

// Runs the load on each such entry, so the boxes then show the auxiliary record again and text not
// stored by OnNext is replaced.
bool CQvTxPropertiesPage::OnNextEntry()
{
    LoadFromAuxData();
    return true;
}

bool CQvTxPropertiesPage::OnHelp()
{
    ShowHelpTopic(m_bUpdate ? kImportPropertiesUpdateHelpTopic : kImportPropertiesHelpTopic);
    return true;
}

// No selection counts as fact witness, which keeps -1 from being cast to a type.
EWitnessType CQvTxPropertiesPage::CurrentType() const
{
    const int index = m_pType->currentIndex();
    return index < 0 ? EWitnessType::kFact : static_cast<EWitnessType>(index);
}

// The packed form holds the year above bit 16, the month in bits 8 to 15 and the day in the low
// byte: 0x07E8030F is 2024, month 3, day 15. Zero or an impossible date, such as month 13, shows
// today instead.
void CQvTxPropertiesPage::InitDatePicker(uint32_t packed)
{
    QDate date;
    if (packed != 0)
        date = QDate(static_cast<int>(packed >> 16), static_cast<int>((packed >> 8) & 0xFF),
                     static_cast<int>(packed & 0xFF));
    if (!date.isValid())
        date = QDate::currentDate();
    m_pDate->setDate(date);
    m_pDate->setDisplayFormat(QStringLiteral(" MM / dd / yyyy"));
}

void CQvTxPropertiesPage::LoadFromAuxData()
{
    CTXAuxData* aux = AuxData();
    if (!aux)
        return;
    m_strSourcePath = SourcePath();
    std::string title = aux->szTitle.Str();
    // This literal title counts as no title, and the name of the source file takes its place.
    if (title == "Transcript") {
        title = TitleOf(m_strSourcePath);
        // The source path is kept in lower case; the wizard's title of the
        // same file keeps the user's spelling.
        if (CTXImportWizard* wizard = GetTxWizard(); wizard && QVFC::AsciiEqualNoCase(wizard->m_strSourceTitle, title))
            title = wizard->m_strSourceTitle;
    }
    std::string last = aux->szWitnessLast.Str();
    std::string first = aux->szWitnessFirst.Str();
    NamesFromTitle(title, last, first);

    {
        // The page fills its boxes itself: no handler runs meanwhile.
        const QSignalBlocker blocks[] = {QSignalBlocker(m_pLast),  QSignalBlocker(m_pFirst),
                                         QSignalBlocker(m_pVolume), QSignalBlocker(m_pAttorney),
                                         QSignalBlocker(m_pTitle), QSignalBlocker(m_pComment),
                                         QSignalBlocker(m_pDate),  QSignalBlocker(m_pStatus),
                                         QSignalBlocker(m_pSide),  QSignalBlocker(m_pType)};
        m_pLast->setEditText(ToQString(Trim(last)));
        m_pFirst->setEditText(ToQString(Trim(first)));
        m_pVolume->setText(ToQString(aux->szVolume.Str()));
        m_pAttorney->setEditText(ToQString(aux->szExaminer.Str()));
        m_pTitle->setText(ToQString(title));
        m_pComment->setPlainText(ToQString(aux->szFreeText.Str()));
        InitDatePicker(aux->TxDate.ToU32());
        const bool draft = (aux->dwFlags & kAuxDraft) != 0;
        // Kept for OnStatusChange: a transcript that was a draft when loaded may return to draft
        // without a question, even if signed.
        m_bDraftAtLoad = draft ? 1 : 0;
        m_pStatus->setCurrentIndex(draft ? 0 : 1);
        // A record with neither side flag shows as defendant, and OnNext then stores that flag.
        m_pSide->setCurrentIndex((aux->dwFlags & kAuxPlaintiff) ? 0 : 1);
        m_pType->setCurrentIndex(static_cast<int>(WitnessTypeFromCode(aux->dwExtra1)));
    }
    // Needed here because the blocked type box did not call it; it also reads the signed flag that
    // OnStatusChange tests.
    UpdateNameBoxes();
    const std::string composed = ComposeTitle();
    // A stored title that differs from the composed one counts as the user's and is kept. An empty
    // or equal title stays automatic and follows later changes of name, type or volume.
    m_bTitleEdited = composed != title && !title.empty();
    UpdateAutoTitle();
}

// Date, side and attorney play no part in the title. The leading :: picks the free function;
// without it the call would look up this member.
std::string CQvTxPropertiesPage::ComposeTitle() const
{
    return ::ComposeTitle(CurrentType(), Text(m_pLast), Text(m_pFirst), FromQString(m_pVolume->text()));
}

void CQvTxPropertiesPage::OnTitleEdited() { m_bTitleEdited = true; }

void CQvTxPropertiesPage::UpdateAutoTitle()
{
    if (!m_pTitle || m_bTitleEdited)
        return;
    m_pTitle->setText(ToQString(ComposeTitle()));
    // setText has just fired textChanged, and OnTitleEdited took it for typing. Without this reset
    // the title would follow the boxes only once.
    m_bTitleEdited = false;
}

// Clearing the title is the way back to the automatic one; any other text stays as typed.
void CQvTxPropertiesPage::OnTitleKillFocus()
{
    if (!m_pTitle->text().isEmpty())
        return;
    m_bTitleEdited = false;
    UpdateAutoTitle();
}

void CQvTxPropertiesPage::UpdateNameBoxes()
{
    const bool names = TypeTakesNames(CurrentType());
    m_pLast->setEnabled(names);
    m_pFirst->setEnabled(names);
    m_pAttorney->setEnabled(names);
    if (const CTXAuxData* aux = AuxData())
        m_bSigned = (aux->dwFlags & kAuxSigned) != 0;
}

// Asks only when a signed transcript that was loaded as final is turned into a draft. A Yes is not
// remembered, so going to final and to draft again asks again.
void CQvTxPropertiesPage::OnStatusChange()
{
    if (m_bStatusGuard)
        return;
    const bool final = m_pStatus->currentIndex() == 1;
    if (!m_bSigned || m_bDraftAtLoad || final ||
        MessageBoxTypeF(kMbYesNo | kMbIconQuestion, "%s",
                        "This is an electronically signed transcript. Are you sure you want to make it a draft?") ==
            kIdYes) {
        UpdateAutoTitle();
        UpdateNameBoxes();
        return;
    }
    // Going back to Final fires currentIndexChanged, which calls this method again at once; the
    // guard makes that inner call return.
    m_bStatusGuard = 1;
    m_pStatus->setCurrentIndex(1);
    m_bStatusGuard = 0;
}

void CQvTxPropertiesPage::OnLastNamePicked()
{
    if (HasSelectedEntry(m_pLast)) {
        const std::string name = Text(m_pLast);
        // Only an entry with a comma is a full name here. After the split the box holds the last
        // name alone, so the later focus loss finds nothing more to split.
        if (name.find(',') != std::string::npos)
            SplitPickedName(name, false);
    }
    UpdateAutoTitle();
}

void CQvTxPropertiesPage::OnFirstNamePicked()
{
    if (HasSelectedEntry(m_pFirst)) {
        const std::string name = Text(m_pFirst);
        // In this list a space marks a full name. A typed "Mary Ann" that is not the selected
        // entry is left whole.
        if (name.find(' ') != std::string::npos)
            SplitPickedName(name, true);
    }
    UpdateAutoTitle();
}

// The box the name was picked in always takes its own part; the other is filled only if empty.
// With "Smith, John" picked as last name and "Jack" already in the first name box, the result is
// Smith and Jack.
void CQvTxPropertiesPage::SplitPickedName(const std::string& name, bool fromFirstList)
{
    if (!m_pNameProvider)
        return;
    std::string first;
    std::string last;
    m_pNameProvider->ParseNameString(name, first, last);
    if (fromFirstList) {
        if (m_pLast->currentText().isEmpty())
            m_pLast->setEditText(ToQString(last));
        m_pFirst->setEditText(ToQString(first));
    } else {
        if (m_pFirst->currentText().isEmpty())
            m_pFirst->setEditText(ToQString(first));
        m_pLast->setEditText(ToQString(last));
    }
}

void CQvTxPropertiesPage::OnGroups()
{
    if (!m_dataGroupFn || !m_dataGroupFn->IsEnabled())
        return;
    // The host's list type; the record keeps its own.
    std::list<uint32_t> groups;
    for (int32_t id : m_groups)
        groups.push_back(static_cast<uint32_t>(id));
    const std::string title = FromQString(m_pTitle->text());
    // The dialog gets the list and the earlier choice. Only the answer 1 sets the choice, while
    // the list is taken over whatever the answer.
    m_bGroupChoice = m_dataGroupFn->ShowGroupsDialog(static_cast<uint32_t>(m_nGroupContext), 0, title.c_str(), groups,
                                                     m_bGroupChoice, static_cast<QWidget*>(this)) == 1;
    m_groups.clear();
    for (uint32_t id : groups)
        m_groups.push_back(static_cast<int32_t>(id));
}

bool CQvTxPropertiesPage::OnNext()
{
    CTXAuxData* aux = AuxData();
    if (!aux)
        return false;
    const std::string title = FromQString(m_pTitle->text());
    const std::string last = Text(m_pLast);
    const std::string first = Text(m_pFirst);
    const EWitnessType type = CurrentType();
    // Both checks come before the first write, so a refused Next leaves the auxiliary record as it
    // was. The last name is required only for types that take names.
    if (TypeTakesNames(type) && last.empty()) {
        MessageBoxF("Please enter a witness last name.");
        m_pLast->setFocus();
        return false;
    }
    if (title.empty()) {
        MessageBoxF("Please enter a name for this transcript.");
        m_pTitle->setFocus();
        return false;
    }
    aux->szTitle.Set(title);
    aux->szVolume.Set(FromQString(m_pVolume->text()));
    aux->szFreeText.Set(FromQString(m_pComment->toPlainText()));
    aux->szWitness.Set(last + ", " + first);
    aux->szWitnessFirst.Set(first);
    aux->szWitnessLast.Set(last);
    aux->szExaminer.Set(Text(m_pAttorney));
    aux->dwExtra1 = WitnessTypeCode(type);
    // Both side bits are cleared first so that exactly one is set afterwards; the signed bit is
    // untouched. Flags 0x111 with Defendant and Final chosen become 0x211 here and 0x210 after the
    // status step.
    aux->dwFlags &= ~(kAuxPlaintiff | kAuxDefendant);
    aux->dwFlags |= m_pSide->currentIndex() == 1 ? kAuxDefendant : kAuxPlaintiff;
    if (m_pStatus->currentIndex() == 0)
        aux->dwFlags |= kAuxDraft;
    else
        aux->dwFlags &= ~kAuxDraft;
    const QDate date = m_pDate->date();
    aux->TxDate = CTXDate::FromU32(date.isValid() ? PackDate(date.year(), date.month(), date.day()) : kNoPackedDate);
    aux->TxTime = 65535;

    if (std::vector<STXImportSource>* sources = Sources()) {
        const int32_t kind = ChosenKind();
        // Kinds 0, 2 and 16 use the second source record, others the first, as does -1 from
        // ChosenKind. If the list is too short, nothing is stored in it and Next still succeeds.
        const size_t index = kind == 0 || kind == 2 || kind == 16 ? 1 : 0;
        if (index < sources->size()) {
            STXImportSource& record = (*sources)[index];
            // A title the record already has wins over the one typed here; the auxiliary data
            // carries the typed title in either case.
            if (record.strTitle.empty())
                record.strTitle = aux->szTitle.Str();
            if (m_dataGroupFn && m_dataGroupFn->IsEnabled()) {
                record.bDataGroupChoice = m_bGroupChoice;
                record.dataGroups = m_groups;
            }
        }
    }
    return true;
}
