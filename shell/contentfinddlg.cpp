/*
 * Asks for one search text and ends with a code that says whether to use it. The constructor
 * builds the controls and ties the buttons to OnFind and reject; the first show places the box.
 * Both endings go through done with the dialog's own codes.
 */
#include "shell/contentfinddlg.h"

#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

CContentFindDlg::CContentFindDlg(QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(kContentFindDialogId);
    setWindowTitle(QStringLiteral("Find"));
    setModal(true);

    auto* layout = new QHBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Find What:"), this);
    m_edit = new QLineEdit(this);
    SetControlId(m_edit, kContentFindEditId);
    label->setBuddy(m_edit);
    m_find = new QPushButton(QStringLiteral("Find"), this);
    SetControlId(m_find, kContentFindButtonId);
    m_find->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(cancel, kIdContentFindCancel);
    layout->addWidget(label);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_find);
    layout->addWidget(cancel);

    QObject::connect(m_find, &QPushButton::clicked, this, [this] { OnFind(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CContentFindDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // Only the first show places the box; a later one leaves it where the user moved it.
    if (!m_placed) {
        m_placed = true;
        OnInitDialog();
    }
}

void CContentFindDlg::OnInitDialog()
{
    QWidget* owner = parentWidget();
    if (owner == nullptr)
        return;
    // A main window's menu bar and tool bars lie inside it here: the box
    // goes on the corner of its work area, below them, so that it hides no
    // menu.
    if (auto* main = qobject_cast<QMainWindow*>(owner); main != nullptr && main->centralWidget() != nullptr) {
        move(main->centralWidget()->mapToGlobal(QPoint(0, 0)));
        return;
    }
    // A window's frame corner is already in screen coordinates; a child widget's position is
    // relative to its parent and has to be mapped.
    const QPoint corner = owner->isWindow() ? owner->frameGeometry().topLeft() : owner->mapToGlobal(QPoint(0, 0));
    move(corner);
}

void CContentFindDlg::OnFind()
{
    // Taken before done, because the caller reads it once DoModal has returned. An empty text is
    // accepted.
    m_searchText = FromQString(m_edit->text());
    done(kIdContentFind);
}

void CContentFindDlg::reject()
{
    // The text stays as it was, and the code is 2, not the 0 of QDialog's own reject.
    done(kIdContentFindCancel);
}
