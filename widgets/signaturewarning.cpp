/*
 * Builds a warning dialog with a picture, four lines of text, a link and a Continue button. The
 * constructor lays out the widgets with standard texts, while SetLineText only stores
 * replacements. OnInitDialog later puts these and the link's address into the widgets, once, so
 * replacements must be set before DoModal or the first show.
 */
#include "widgets/signaturewarning.h"

#include "widgets/errordlgs.h"
#include "shellbase/hyperlink.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

std::string CSignatureInfoSettings::GetAddress()
{
    std::string address;
    GetString("SignatureInfoURL", address, kDefaultSignatureInfoAddress);
    return address;
}

bool CSignatureInfoSettings::SetAddress(const std::string& address)
{
    return WriteString("SignatureInfoURL", address);
}

CSignatureWarningDlg::CSignatureWarningDlg(QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(kIdd);
    setWindowTitle(QStringLiteral("Warning"));
    m_pPicture = MakeBmpBox(this, kIdcPicture, 0, 0);
    static const char* const kTemplateLines[] = {
        "This transcript has not been signed electronically, so its authenticity cannot be verified.",
        "Court reporters can sign their transcripts with the electronic transcript signature service.",
        "A signed transcript can be shown to be unaltered since it was signed.",
        "To learn more about transcript signatures, visit:",
    };
    for (size_t i = 0; i < m_lines.size(); ++i) {
        m_lines[i] = new QLabel(QString::fromLatin1(kTemplateLines[i]), this);
        m_lines[i]->setWordWrap(true);
        SetControlId(m_lines[i], kIdcFirstLine + static_cast<int>(i));
    }
    m_pLink = new CHyperLink(this);
    SetControlId(m_pLink, kIdcLink);
    // The texts a caller gives run one sentence over the second and third
    // lines and end the fourth with "visit ": those two lines follow each
    // other as one paragraph, and the link comes right after the fourth
    // line's last word, where the sentence goes on.
    const int paragraph = fontMetrics().height() / 2;
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(m_lines[0]);
    lines->addSpacing(paragraph);
    lines->addWidget(m_lines[1]);
    lines->addWidget(m_lines[2]);
    lines->addSpacing(paragraph);
    auto* last = new QHBoxLayout;
    last->setSpacing(0);
    // Undoes the wrapping set in the loop, so the label stays one line wide and the link can
    // follow its last word. The stretch after the link takes up the spare width.
    m_lines[3]->setWordWrap(false);
    last->addWidget(m_lines[3]);
    last->addWidget(m_pLink);
    last->addStretch(1);
    lines->addLayout(last);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pPicture, 0, Qt::AlignTop);
    top->addLayout(lines, 1);
    auto* proceed = new QPushButton(QStringLiteral("Continue"), this);
    SetControlId(proceed, kIdContinue);
    proceed->setDefault(true);
    connect(proceed, &QPushButton::clicked, this, [this] { done(kIdContinue); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(proceed);
    // Passing the dialog makes this its top layout; the nested layouts are owned through
    // addLayout, and the widgets are children of the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(row);
}

void CSignatureWarningDlg::SetLineText(int index, const std::string& text)
{
    // An index outside 0 to 3 is ignored.
    if (index >= 0 && index < static_cast<int>(m_texts.size()))
        m_texts[static_cast<size_t>(index)] = text;
}

int CSignatureWarningDlg::DoModal()
{
    // Filling in the contents here makes them ready before the modal run; the call from showEvent
    // then returns at once.
    OnInitDialog();
    return RunModal(*this);
}

void CSignatureWarningDlg::showEvent(QShowEvent* event)
{
    OnInitDialog();
    CDialog::showEvent(event);
}

void CSignatureWarningDlg::OnInitDialog()
{
    // Later shows leave the widgets as they are, including changes made through Link() or Line().
    if (m_bInitDone)
        return;
    m_bInitDone = true;
    m_pPicture->SetBitmaps(kImageId, kMaskId);
    CSignatureInfoSettings settings;
    const std::string address = settings.GetAddress();
    if (address.empty()) {
        // No page to point at: no link rather than one that goes nowhere.
        m_pLink->hide();
    } else {
        // The full stop ends the sentence on screen only; the target is the address without it.
        m_pLink->setText(ToQString(address + "."));
        m_pLink->SetTarget(address);
        m_pLink->Attach();
        m_pLink->SetUnderlineMode(1);
    }
    // Both arrays have four entries, so an index names the same line in each. A line with no
    // stored text keeps the one from the constructor.
    for (size_t i = 0; i < m_texts.size(); ++i)
        if (!m_texts[i].empty())
            m_lines[i]->setText(ToQString(m_texts[i]));
}
