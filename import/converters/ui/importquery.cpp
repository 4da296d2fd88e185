/*
 * Asks what to do with a questionable page and reports the choice in two ways: a number written
 * through the caller's pointer, and the dialog's result code. The flags choose the second button's
 * meaning and which button is the default. Ignore and the second button write the answer before
 * closing; Cancel Import is told apart by its result code alone.
 */
#include "import/converters/ui/importquery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CImportQuery::CImportQuery(int32_t lastPage, const std::string& message, int32_t flags, int32_t* answer,
                           QWidget* parent)
    : XDlg("ImportQuery", 3301, parent), m_lastPage(lastPage), m_text(message), m_flags(flags), m_answer(answer)
{
    setWindowTitle("Transcript Import Query");
    auto* layout = new QVBoxLayout(this);
    m_position = new QLabel(this);
    m_position->setObjectName(QString::number(kIdPosition));
    m_message = new QLabel(this);
    m_message->setObjectName(QString::number(kIdMessage));
    m_message->setWordWrap(true);
    layout->addWidget(m_position);
    layout->addWidget(m_message);
    layout->addWidget(new QLabel("What would you like to do?", this));
    auto* buttons = new QHBoxLayout;
    m_ignore = new QPushButton("&Ignore", this);
    m_ignore->setObjectName("1");
    m_second = new QPushButton("&Discard Page", this);
    m_second->setObjectName("2");
    auto* examine = new QPushButton("&Examine...", this);
    examine->setObjectName(QString::number(kIdExamine));
    m_cancelImport = new QPushButton("Cancel Import", this);
    m_cancelImport->setObjectName("3");
    for (QPushButton* b : {m_ignore, m_second, examine, m_cancelImport}) {
        // Qt makes a dialog's push buttons auto-default, so Enter would press whichever has the
        // focus. With that off, the default comes from the flags in OnInitDialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_ignore, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_second, &QPushButton::clicked, this, [this] { Second(); });
    // Leaves the answer as it was.
    connect(m_cancelImport, &QPushButton::clicked, this, [this] {
        SavePosition();
        done(kResultCancelImport);
    });
}

bool CImportQuery::OnInitDialog()
{
    XDlg::OnInitDialog();
    if (m_lastPage < 1)
        m_position->setText("On the first page:");
    else
        m_position->setText(QString("On the page immediately after the page numbered %1:").arg(m_lastPage));
    // Latin-1 maps each byte to one character, so bytes above 127 are not read as UTF-8 sequences.
    m_message->setText(QString::fromLatin1(m_text.c_str()));
    if (m_flags & 0x04)
        m_second->setText("&Override");
    // 0x20 wins over 0x10 and 0x40. With none of them set, Ignore gets the focus but no button
    // becomes the default.
    if (m_flags & 0x20) {
        m_ignore->setDefault(true);
        m_ignore->setFocus();
    } else if (m_flags & (0x10 | 0x40)) {
        m_second->setDefault(true);
        m_second->setFocus();
    } else {
        m_ignore->setFocus();
    }
    return true;
}

void CImportQuery::OnOK()
{
    if (m_answer != nullptr)
        *m_answer = 1;
    SavePosition();
    done(kResultIgnore);
}

// Bit 0x04 must be read here as in OnInitDialog, so that label and answer agree: flags 0x14 show
// Override and answer 4, flags 0x10 show Discard Page and answer 2.
void CImportQuery::Second()
{
    if (m_answer != nullptr)
        *m_answer = (m_flags & 0x04) ? 4 : 2;
    SavePosition();
    done(kResultSecond);
}

void CImportQuery::OnCancel()
{
    // Escape and the close box answer as the second button does.
    Second();
}

// Blocks until the dialog closes. On false, answer keeps the caller's value; on true it is 1, 2 or
// 4.
bool AskImportQuery(QWidget* parent, int32_t lastPage, const std::string& message, int32_t flags, int32_t& answer)
{
    CImportQuery query(lastPage, message, flags, &answer, parent);
    return query.exec() != CImportQuery::kResultCancelImport;
}
