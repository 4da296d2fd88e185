/*
 * Builds the dialog and steers the run through its pages. m_pages keeps their order and m_active
 * the index of the current one, -1 for none; SetActivePage changes pages, and adding, removing or
 * losing a page keeps the index in step. Showing the sheet for the first time activates page 0
 * unless a page is active already. Button clicks and Enter meet in PressButton, which calls the
 * On... handlers, and these ask the active page before moving or finishing. In return the page
 * sends its flags through SetWizardButtons.
 */
#include "caselib/caseopen/wizardsheet.h"

#include "adapters/ui/modal.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace caseopen {

namespace {

QPushButton* SheetButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    SetControlId(button, id);
    // Push buttons in a QDialog are auto-default unless told otherwise, and the default mark would
    // then follow the focus instead of SetDefaultButton.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

CWizardSheet::CWizardSheet(QWidget* parent) : QDialog(parent)
{
    auto* header = new QWidget(this);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Base);
    auto* headerRow = new QHBoxLayout(header);
    auto* texts = new QVBoxLayout;
    m_title = new QLabel(header);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_subtitle = new QLabel(header);
    m_subtitle->setIndent(16);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    headerRow->addLayout(texts, 1);
    m_picture = new QLabel(header);
    m_picture->setFixedSize(49, 49);
    headerRow->addWidget(m_picture);

    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::HLine);
    m_divider->setFrameShadow(QFrame::Sunken);

    m_stack = new QStackedWidget(this);

    m_help = SheetButton(this, "Help", kIdHelp);
    m_back = SheetButton(this, "< &Back", kIdWizBack);
    m_next = SheetButton(this, "&Next >", kIdWizNext);
    m_finish = SheetButton(this, "Finish", kIdWizFinish);
    m_cancel = SheetButton(this, "Cancel", kIdCancel);
    // Finish stands exactly where Next stands: one slot holds both.
    const QSize slot = m_next->sizeHint().expandedTo(m_finish->sizeHint());
    // The slot takes the larger width and the larger height: hints of 80 x 24 and 75 x 26 give 80
    // x 26, so swapping the buttons moves nothing in the row.
    m_next->setFixedSize(slot);
    m_finish->setFixedSize(slot);
    m_nextSlot = new QStackedWidget(this);
    m_nextSlot->setFixedSize(slot);
    m_nextSlot->addWidget(m_next);
    m_nextSlot->addWidget(m_finish);
    connect(m_back, &QPushButton::clicked, this, [this] { PressButton(kIdWizBack); });
    connect(m_next, &QPushButton::clicked, this, [this] { PressButton(kIdWizNext); });
    connect(m_finish, &QPushButton::clicked, this, [this] { PressButton(kIdWizFinish); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { PressButton(kIdCancel); });
    connect(m_help, &QPushButton::clicked, this, [this] { PressButton(kIdHelp); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->addWidget(header);
    column->addWidget(m_divider);
    // The stretch gives spare height to the pages. The stack's minimum covers its largest page, so
    // pages 300 and 520 wide keep the sheet at least 520 wide.
    column->addWidget(m_stack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 0);
    // With no default spacing, Back touches Next, and the only gaps are the two added by hand.
    buttons->setSpacing(0);
    buttons->addStretch(1);
    // Right to left: Cancel, 10 pixels, Next (Finish in the same place),
    // Back against Next, 10 pixels, Help.
    buttons->addWidget(m_help);
    buttons->addSpacing(10);
    buttons->addWidget(m_back);
    buttons->addWidget(m_nextSlot);
    buttons->addSpacing(10);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
}

CWizardSheet::~CWizardSheet()
{
    // The pages are the owner's: they leave the stack before it goes.
    for (CCaseOpenWizPage* page : m_pages) {
        disconnect(page, &QObject::destroyed, this, nullptr);
        m_stack->removeWidget(page);
        // removeWidget leaves the stack as the page's parent, and Qt deletes children with their
        // parent; without this the stack would delete pages that belong to someone else.
        page->setParent(nullptr);
        page->AttachTo(nullptr);
    }
}

int CWizardSheet::DoModal()
{
    return RunModal(*this);
}

bool CWizardSheet::OnInitDialog()
{
    m_back->show();
    // Finish is not shown by itself: the slot decides which of its two buttons is visible.
    m_nextSlot->show();
    m_cancel->show();
    m_help->show();
    return true;
}

// A null page or one already in the sheet is ignored. The stack becomes the page's Qt parent,
// which RemovePage and the destructor undo.
void CWizardSheet::AddPage(CCaseOpenWizPage* page)
{
    if (page == nullptr || GetPageIndex(page) >= 0)
        return;
    m_pages.push_back(page);
    page->AttachTo(this);
    m_stack->addWidget(page);
    // A page deleted by its owner while in the sheet leaves it.
    connect(page, &QObject::destroyed, this, [this](QObject* gone) { ForgetPage(gone); });
    // A page added to a shown sheet waits for its activation.
    if (m_bInitialised && m_active < 0)
        SetActivePage(0);
}

// Later pages move down one place, so m_active must follow: with page 2 active, removing page 0
// makes it 1. If the active page itself goes, the one before it takes over, or the new first page
// when index was 0.
bool CWizardSheet::RemovePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    CCaseOpenWizPage* page = m_pages[static_cast<size_t>(index)];
    disconnect(page, &QObject::destroyed, this, nullptr);
    m_stack->removeWidget(page);
    page->hide();
    page->setParent(nullptr);
    page->AttachTo(nullptr);
    m_pages.erase(m_pages.begin() + index);
    if (m_active == index) {
        // With no active page recorded, SetActivePage does not ask the removed page's
        // OnKillActive, so it cannot block the change.
        m_active = -1;
        if (m_bInitialised && !m_pages.empty())
            SetActivePage(index > 0 ? index - 1 : 0);
    } else if (m_active > index) {
        --m_active;
    }
    return true;
}

// Runs while the page is being destroyed, so its pointer is only compared and no page method is
// called. If it was the active page, m_active stays -1 until another is activated.
void CWizardSheet::ForgetPage(QObject* gone)
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (static_cast<QObject*>(m_pages[i]) != gone)
            continue;
        m_pages.erase(m_pages.begin() + static_cast<std::ptrdiff_t>(i));
        const int index = static_cast<int>(i);
        if (m_active == index)
            m_active = -1;
        else if (m_active > index)
            --m_active;
        return;
    }
}

CCaseOpenWizPage* CWizardSheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int CWizardSheet::GetPageIndex(const CCaseOpenWizPage* page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i] == page)
            return static_cast<int>(i);
    }
    return -1;
}

CCaseOpenWizPage* CWizardSheet::GetActivePage() const
{
    return GetPage(m_active);
}

// The current page may refuse to leave, and then nothing has changed yet. Activating the page that
// is already active skips that question but refreshes the header and runs OnSetActive again.
bool CWizardSheet::SetActivePage(int index)
{
    CCaseOpenWizPage* page = GetPage(index);
    if (page == nullptr)
        return false;
    CCaseOpenWizPage* current = GetActivePage();
    if (current != nullptr && current != page && !current->OnKillActive())
        return false;
    if (!page->m_bInitialised) {
        // Set before the call, so a page that causes its own activation from OnInitDialog is not
        // set up twice.
        page->m_bInitialised = true;
        page->OnInitDialog();
    }
    // Must come before OnSetActive: the page posts its flags only if GetActivePage already returns
    // it.
    m_active = index;
    m_stack->setCurrentWidget(page);
    ShowHeaderOf(page);
    // A false answer is passed to the caller, but the page is already the active one and stays on
    // display.
    if (!page->OnSetActive())
        return false;
    return true;
}

void CWizardSheet::SetWizardButtons(uint32_t flags)
{
    m_flags = flags;
    UpdateButtons();
}

// Flags 3 enable Back and show Next enabled; flags 7 show Finish instead, with Next still enabled
// behind it.
void CWizardSheet::UpdateButtons()
{
    m_back->setEnabled((m_flags & kWizBack) != 0);
    m_next->setEnabled((m_flags & kWizNext) != 0);
    // Finish takes Next's place while it is offered.
    const bool finish = (m_flags & kWizFinish) != 0;
    m_finish->setEnabled(finish);
    m_nextSlot->setCurrentWidget(finish ? m_finish : m_next);
}

QPushButton* CWizardSheet::GetButton(int id) const
{
    switch (id) {
    case kIdWizBack:
        return m_back;
    case kIdWizNext:
        return m_next;
    case kIdWizFinish:
        return m_finish;
    case kIdCancel:
        return m_cancel;
    case kIdHelp:
        return m_help;
    default:
        return nullptr;
    }
}

void CWizardSheet::SetDefaultButton(int id)
{
    // All marks are cleared first, so an id without a button leaves the sheet with no default.
    for (QPushButton* button : {m_back, m_next, m_finish, m_cancel, m_help})
        button->setDefault(false);
    if (QPushButton* button = GetButton(id))
        button->setDefault(true);
}

void CWizardSheet::PressButton(int id)
{
    switch (id) {
    case kIdOk:
        // Enter resolves to the button on show and then goes through that button's own checks, so
        // it does nothing while Next is disabled.
        if (m_nextSlot->currentWidget() == m_finish)
            PressButton(kIdWizFinish);
        else
            PressButton(kIdWizNext);
        return;
    case kIdWizBack:
        if (m_back->isEnabled())
            OnBack();
        return;
    case kIdWizNext:
        // Being enabled is not enough, since Next can be enabled while Finish covers it.
        if (m_next->isEnabled() && m_nextSlot->currentWidget() == m_next)
            OnNext();
        return;
    case kIdWizFinish:
        if (m_finish->isEnabled() && m_nextSlot->currentWidget() == m_finish)
            OnFinish();
        return;
    case kIdCancel:
        // Cancel does not ask the page. It calls done directly because reject comes back here and
        // would loop.
        QDialog::done(kIdCancel);
        return;
    case kIdHelp:
        OnHelp();
        return;
    default:
        return;
    }
}

void CWizardSheet::OnBack()
{
    CCaseOpenWizPage* page = GetActivePage();
    if (page == nullptr || page->OnWizardBack() != kWizMove)
        return;
    if (m_active > 0)
        SetActivePage(m_active - 1);
}

void CWizardSheet::OnNext()
{
    CCaseOpenWizPage* page = GetActivePage();
    if (page == nullptr || page->OnWizardNext() != kWizMove)
        return;
    // The page's Next may have changed the pages after it.
    const int index = GetPageIndex(page);
    // GetPageIndex only compares pointers and gives -1 if the page left the sheet during
    // OnWizardNext. On the last page, say index 1 of 2, there is nothing to move to and the sheet
    // stays.
    if (index >= 0 && index + 1 < GetPageCount())
        SetActivePage(index + 1);
}

// A sheet with no active page finishes without asking.
void CWizardSheet::OnFinish()
{
    CCaseOpenWizPage* page = GetActivePage();
    if (page != nullptr && !page->OnWizardFinish())
        return;
    QDialog::done(kIdWizFinish);
}

void CWizardSheet::OnHelp()
{
    if (CCaseOpenWizPage* page = GetActivePage())
        page->ShowHelp();
}

void CWizardSheet::SetHeaderPicture(const QPixmap& picture)
{
    m_picture->setPixmap(picture);
}

// An empty caption keeps the window title as it was, while empty header texts clear their labels.
// Texts set on a page already active appear only at its next activation.
void CWizardSheet::ShowHeaderOf(const CCaseOpenWizPage* page)
{
    if (!page->Caption().empty())
        setWindowTitle(ToQString(page->Caption()));
    m_title->setText(ToQString(page->HeaderTitle()));
    m_subtitle->setText(ToQString(page->HeaderSubTitle()));
}

// Runs before the window appears, so the first page is ready when it does. A page activated
// beforehand is kept, and a second run resumes on the page where the last one ended.
void CWizardSheet::setVisible(bool visible)
{
    if (visible && !m_bInitialised) {
        m_bInitialised = true;
        OnInitDialog();
        if (m_active < 0)
            SetActivePage(0);
    }
    QDialog::setVisible(visible);
}

// Escape and closing the window reach QDialog through reject; sending them to Cancel makes the
// result kIdCancel, 2, instead of QDialog's own 0.
void CWizardSheet::reject()
{
    PressButton(kIdCancel);
}

void CWizardSheet::keyPressEvent(QKeyEvent* event)
{
    // Handled ahead of QDialog, which would click the button marked default; here the button on
    // show decides.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PressButton(kIdOk);
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace caseopen
