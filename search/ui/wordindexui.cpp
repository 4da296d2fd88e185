/*
 * Runs the search box and the strip under it. Typing in the combo box or choosing an entry leads
 * to Search, which hands the text to the list's driver; a word picked in the list comes back
 * through OnWordSelected and goes into the box and its history. CreateSearchBox must run first:
 * until then the combo and driver pointers are null and the other methods do nothing.
 */
#include "search/ui/wordindexui.h"

#include "util/ui/historycombobox.h"
#include "util/ui/qttext.h"

#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>

CWISearchComboBox::CWISearchComboBox(std::string keySuffix)
    : m_strKeySuffix(std::move(keySuffix)), m_strKey("SearchCombo" + m_strKeySuffix)
{
    setObjectName(QString::fromLatin1(kName));
}

// The combo box is a child widget, deleted by QWidget's destructor after this body, so it can
// still save its text here.
CWISearchComboBox::~CWISearchComboBox()
{
    if (m_pHistoryCombo != nullptr)
        m_pHistoryCombo->SaveCurrentText();
}

bool CWISearchComboBox::CreateSearchBox(QWidget* parent, const QRect& rect, IWordDriverMessageInterface* driver)
{
    m_pDriver = driver;
    m_pParent = parent;
    setParent(parent);
    setGeometry(rect);

    m_pHistoryCombo = new CHistoryComboBoxEx(m_strKey, kRemembered, kTextLimit, nullptr, this);
    m_pHistoryCombo->setObjectName(QString::number(kComboId));
    m_pHistoryCombo->setGeometry(rect.adjusted(2, 2, -2, -2));
    m_pHistoryCombo->show();
    // Each character typed searches once it is in the box; an entry chosen
    // from the list searches once it is chosen.
    connect(m_pHistoryCombo->lineEdit(), &QLineEdit::textEdited, this, [this] { Search(); });
    connect(m_pHistoryCombo, &QComboBox::activated, this, [this] { Search(); });
    RefreshHistory();

    m_hFont = QFont(QStringLiteral("Liberation Sans"));
    m_hFont.setStyleHint(QFont::SansSerif);
    m_hFont.setPointSize(10);
    m_pHistoryCombo->setFont(m_hFont);
    return true;
}

void CWISearchComboBox::RefreshHistory()
{
    if (m_pHistoryCombo == nullptr)
        return;
    m_pHistoryCombo->FillList();
    if (m_pHistoryCombo->count() > 0)
        m_pHistoryCombo->setCurrentIndex(0);
}

// A hidden box never searches, and a null driver is allowed: typing then has no effect on a list.
void CWISearchComboBox::Search()
{
    if (!isVisible() || m_pHistoryCombo == nullptr || m_pDriver == nullptr)
        return;
    m_pDriver->FindWord(FromQString(m_pHistoryCombo->currentText()));
}

// setEditText doesn't emit textEdited, nor activated, so the word shown here isn't sent back to
// the driver as a new search.
void CWISearchComboBox::OnWordSelected(const std::string& text)
{
    if (m_pHistoryCombo == nullptr)
        return;
    m_pHistoryCombo->setEditText(ToQString(text));
    m_pHistoryCombo->SaveCurrentText();
}

void CWISearchComboBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_pHistoryCombo != nullptr) {
        m_pHistoryCombo->setGeometry(0, 0, event->size().width(), event->size().height());
        m_pHistoryCombo->show();
    }
}

CWISearchComboSplit::CWISearchComboSplit() = default;

bool CWISearchComboSplit::CreateSplit(QWidget* parent, const QRect& rect)
{
    setParent(parent);
    setWindowTitle(QString());
    setGeometry(rect);
    // setParent leaves a widget hidden, so the strip is shown only after it.
    show();
    return true;
}

void CWISearchComboSplit::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), StripColour());
}
