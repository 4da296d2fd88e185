#include "views/coverpagedlg.h"

#include "base/sdlogger.h"
#include "platform/rtf/rtfdocument.h"
#include "transcript/stream/auxdata.h"
#include "util/messagebox.h"
#include "util/ui/dialoghelpers.h"

#include <QIcon>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstring>
#include <string>

namespace {

// Room the field values may add to a block (as the auxiliary data's own
// copy allows).
constexpr size_t kExpansionRoom = 2048;

}  // namespace

CTxCoverPageDlg::CTxCoverPageDlg(const CTXAuxData* aux, int32_t kind, QWidget* parent)
    : CDialog(parent), m_pAux(aux), m_kind(kind)
{
    SetDlgCtrlID(kCoverPageDialogId);
    setWindowTitle(QStringLiteral("Cover Page Preview"));
    setModal(true);
    setSizeGripEnabled(true);
    // No icon in the caption.
    setWindowIcon(QIcon());

    m_text = new QTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SetControlId(m_text, kCoverPageTextId);
    // The text grows and shrinks with the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(560, 640);

    OnInitDialog();
}

void CTxCoverPageDlg::OnInitDialog()
{
    setWindowTitle(m_kind == kErrataSheet ? QStringLiteral("Transcript Errata Sheet")
                                          : QStringLiteral("Transcript Cover Page"));
    std::string text;
    if (m_pAux != nullptr) {
        const bool errata = m_kind == kErrataSheet;
        const CTXTextBlock& block = errata ? m_pAux->ErrataSheetRtf : m_pAux->CoverPageRtf;
        const uint32_t objectKind = errata ? kTXObjectErrataSheet : kTXObjectCoverPage;
        if (block.Present() && block.Length > 0) {
            // The text ends at its length or at a zero byte, whichever
            // comes first.
            const size_t length = strnlen(block.c_str(), std::min<size_t>(block.Length, block.Capacity));
            const std::string stored(block.c_str(), length);
            text = m_pAux->ExpandTemplateText(stored.c_str(), length + kExpansionRoom, objectKind, true);
        }
    }
    m_report = rtf::ReadIntoDocument(text, *m_text->document());
    if (m_report.issues != 0)
        SDLogPPDebugF("CTxCoverPageDlg::OnInitDialog() - the rich text was damaged or cut (issues 0x%x)",
                      m_report.issues);
    // A text cut at a bound of the reader ends early: the user is told why
    // rather than shown a shorter sheet as if it were whole.
    const std::string why = rtf::CutMessage(m_report);
    if (!why.empty())
        MessageBoxF("Only the first part of this transcript's %s is shown: %s.",
                    m_kind == kErrataSheet ? "errata sheet" : "cover page", why.c_str());
    m_text->update();
}

void CTxCoverPageDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // Opens at the top with the caret at the start.
    QTextCursor cursor(m_text->document());
    cursor.movePosition(QTextCursor::Start);
    m_text->setTextCursor(cursor);
    m_text->verticalScrollBar()->setValue(0);
    m_text->viewport()->update();
}
