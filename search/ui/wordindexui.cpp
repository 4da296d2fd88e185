#include "search/ui/wordindexui.h"

#include "util/ui/historycombobox.h"
#include "util/ui/qttext.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CWISearchComboBox::CWISearchComboBox(std::string contentIdText) : m_strKey("SearchCombo" + contentIdText) {}

bool CWISearchComboBox::Create(QWidget* parent, const QRect& rect, IWordIndexSearchTarget* target)
{
    m_target = target;
    setParent(parent);
    setGeometry(rect);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_combo = new CHistoryComboBoxEx(m_strKey, kRemembered, kTextLimit, this, this);
    m_combo->FillList();
    m_combo->setEditText(QString());
    layout->addWidget(m_combo);
    connect(m_combo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        const std::string term = FromQString(m_combo->currentText());
        m_combo->SaveCurrentText();
        if (m_target != nullptr && !term.empty())
            m_target->SearchFor(term);
    });
    return true;
}

CWISearchComboSplit::CWISearchComboSplit()
{
    setAutoFillBackground(true);
}

bool CWISearchComboSplit::Create(QWidget* parent, const QRect& rect)
{
    setParent(parent);
    setWindowTitle(QString());
    setGeometry(rect);
    show();
    return true;
}

CSimpleWordIndexControl::~CSimpleWordIndexControl()
{
    ReleaseWindow();
}

bool CSimpleWordIndexControl::Create(IBaseContentDisplayRequest* display, CWISearchComboBox*,
                                     const std::string& contentIdText, const std::string&, QWidget* parent,
                                     const QRect& rect, int kind)
{
    ReleaseWindow();
    m_pDisplay = display;
    m_strContentId = contentIdText;
    m_nKind = kind;
    auto* window = new QWidget(parent);
    window->setAutoFillBackground(true);
    window->setGeometry(rect);
    auto* layout = new QVBoxLayout(window);
    auto* note = new QLabel(QString::fromLatin1(kNotAvailable), window);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(note);
    window->hide();
    SetHeldWindow(window);
    return true;
}

CSimpleWordList* CSimpleWordIndexControl::Update(bool)
{
    return nullptr;
}

void CSimpleWordIndexControl::ReleaseWindow()
{
    if (QWidget* window = HeldWindow()) {
        SetHeldWindow(nullptr);
        delete window;
    }
}

void CSimpleWordIndexControl::SearchFor(const std::string&) {}
