/*
 * Gives every wizard page its common machinery: building its window inside the frame, placing and
 * finding controls by id, and looking at keys before the wizard does. A page starts hidden and
 * without a parent. CreatePageWindow parents it to the wizard and only then has the controls
 * built, so GetWizard and the wizard's font are ready for them. The hooks here agree to each move,
 * and a subclass overrides those it needs.
 */
#include "import/importwizard/wizpage.h"

#include "import/importwizard/wizard.h"

#include "adapters/ui/dialogunits.h"
#include "util/ui/dialoghelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// A multi-line box that takes Enter as a new line.
bool WantsReturn(const QWidget* widget)
{
    if (widget == nullptr)
        return false;
    // A valid wantReturn property decides alone, whatever the type: set to false on an editable
    // QPlainTextEdit, it gives false.
    if (widget->property("wantReturn").isValid())
        return widget->property("wantReturn").toBool();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return false;
}

}  // namespace

CWizPage::CWizPage(int templateId) : QWidget(nullptr), m_templateId(templateId)
{
    SetControlId(this, templateId);
    setFont(DialogFont());
    hide();
}

CWizPage::~CWizPage() = default;

bool CWizPage::InitPage()
{
    return UpdateData(false);
}

bool CWizPage::OnNextEntry()
{
    return true;
}

bool CWizPage::OnBackTo()
{
    return true;
}

bool CWizPage::OnNext()
{
    return true;
}

bool CWizPage::OnBack()
{
    return true;
}

bool CWizPage::OnHelp()
{
    return false;
}

bool CWizPage::UpdateData(bool)
{
    return true;
}

bool CWizPage::CreateControls()
{
    return true;
}

bool CWizPage::CreatePageWindow(CWizard* wizard)
{
    if (m_created)
        return true;
    if (wizard == nullptr)
        return false;
    const bool wasHidden = isHidden();
    setParent(wizard);
    // An explicitly hidden child stays hidden when its parent is shown, so the page does not
    // appear together with the wizard.
    if (wasHidden)
        hide();
    // Must come before CreateControls: PlaceControl turns dialog units into pixels with the font
    // set at that moment.
    setFont(wizard->GetDialogFont());
    if (!CreateControls())
        return false;
    // Set only on success, so a later call after a failure runs CreateControls again.
    m_created = true;
    return true;
}

CWizard* CWizPage::GetWizard() const
{
    return qobject_cast<CWizard*>(parentWidget());
}

QRect CWizPage::MapDialogRect(const QRect& units) const
{
    return ::MapDialogRect(units, font());
}

void CWizPage::PlaceControl(QWidget* control, int id, int x, int y, int width, int height)
{
    if (control == nullptr)
        return;
    // Reparenting hides a widget in Qt, so a control already on this page is left alone.
    if (control->parentWidget() != this)
        control->setParent(this);
    if (id != 0)
        SetControlId(control, id);
    control->setGeometry(MapDialogRect(QRect(x, y, width, height)));
}

QWidget* CWizPage::GetDlgItem(int id) const
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}

bool CWizPage::NavigateTab(bool)
{
    // Qt's focus chain already runs from the page's last control on to the
    // frame's buttons and back, as the frame's tab stops follow the page.
    return false;
}

bool CWizPage::PreTranslateMessage(QObject* receiver, QEvent* event)
{
    CWizard* wizard = GetWizard();
    if (event != nullptr && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        const bool inside = focus != nullptr && isAncestorOf(focus);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Without the keypad flag, the keypad's Enter counts as unmodified.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Enter in a multi-line box is a new line there, never Next.
        if (enter && inside && WantsReturn(focus) && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
            return false;
        // Tab and Shift+Tab stop here, answered false, so Qt moves the focus; Ctrl+Tab goes on to
        // the wizard.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(mods & Qt::ControlModifier))
            return NavigateTab(key->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
    }
    return wizard != nullptr && wizard->PreTranslateMessage(receiver, event);
}
