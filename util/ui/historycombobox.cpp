#include "util/ui/historycombobox.h"

#include "util/ui/qttext.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

// ---- QtComboView -----------------------------------------------------------

std::string QtComboView::GetEditText() const
{
    return FromQString(m_combo->currentText());
}

void QtComboView::SetEditText(const std::string& text)
{
    const QSignalBlocker blocker(m_combo);
    if (m_combo->isEditable())
        m_combo->setEditText(ToQString(text));
}

int QtComboView::GetCount() const
{
    return m_combo->count();
}

void QtComboView::AddString(const std::string& text)
{
    const QSignalBlocker blocker(m_combo);
    const QString edit = m_combo->currentText();
    const int selection = m_combo->currentIndex();
    m_combo->addItem(ToQString(text));
    m_combo->setCurrentIndex(selection);
    if (m_combo->isEditable())
        m_combo->setEditText(edit);
}

void QtComboView::DeleteString(int index)
{
    if (index < 0 || index >= m_combo->count())
        return;
    const QSignalBlocker blocker(m_combo);
    const QString edit = m_combo->currentText();
    const int selection = m_combo->currentIndex();
    m_combo->removeItem(index);
    m_combo->setCurrentIndex(selection == index ? -1 : selection > index ? selection - 1 : selection);
    if (m_combo->isEditable())
        m_combo->setEditText(edit);
}

void QtComboView::ResetContent()
{
    const QSignalBlocker blocker(m_combo);
    m_combo->clear();
    if (m_combo->isEditable())
        m_combo->setEditText(QString());
}

int QtComboView::GetCurSel() const
{
    return m_combo->currentIndex();
}

void QtComboView::SetCurSel(int index)
{
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(index);
}

std::string QtComboView::GetItemText(int index) const
{
    return FromQString(m_combo->itemText(index));
}

// ---- CHistoryComboBox ------------------------------------------------------

CHistoryComboBox::CHistoryComboBox(const std::string& name, int maxCount, QWidget* parent)
    : QComboBox(parent), CHistoryList(name, maxCount), m_view(this)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    SetView(&m_view);
}

CHistoryComboBox::~CHistoryComboBox()
{
    SetView(nullptr);
}

// ---- CHistoryComboBoxEx ----------------------------------------------------

CHistoryComboBoxEx::CHistoryComboBoxEx(const std::string& name, int maxCount, int textLimit, QWidget* owner,
                                       QWidget* parent)
    : QComboBox(parent), CHistoryListEx(name, maxCount, textLimit), m_view(this), m_owner(owner)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    if (textLimit > 0)
        lineEdit()->setMaxLength(textLimit);
    SetView(&m_view);
    connect(this, &QComboBox::activated, this, [this](int) { OnSelChange(); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) { OnEditChange(); });
}

CHistoryComboBoxEx::~CHistoryComboBoxEx()
{
    SetView(nullptr);
}

void CHistoryComboBoxEx::keyPressEvent(QKeyEvent* event)
{
    OnKeyDown(event->key() == Qt::Key_Delete ? kVkDelete : 0);
    QComboBox::keyPressEvent(event);
}
