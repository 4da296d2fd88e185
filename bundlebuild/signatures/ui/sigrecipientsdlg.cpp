/*
 * Builds the confirmation list and writes the user's choice back into the caller's auxiliary data.
 * The constructor lays out the controls, connects their signals and then fills the list, each row
 * keeping the index of its signature. Selection changes switch Confirm on and off, and OnConfirm
 * walks the rows to clear the flags of those left out. The data is read and changed through the
 * pointer given, so it must outlive the dialog.
 */
#include "bundlebuild/signatures/ui/sigrecipientsdlg.h"

#include "transcript/stream/auxdata.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// CR LF between lines becomes "; "; an empty text is "Everyone".
std::string RecipientsRow(const std::string& recipients)
{
    if (recipients.empty())
        return "Everyone";
    std::string row;
    for (size_t i = 0; i < recipients.size(); ++i) {
        // Only a CR directly followed by LF counts as a line break; a lone CR or LF is copied as
        // it is. The extra ++i steps over the LF, so "A\r\nB" becomes "A; B".
        if (recipients[i] == '\r' && i + 1 < recipients.size() && recipients[i + 1] == '\n') {
            row += "; ";
            ++i;
        } else {
            row += recipients[i];
        }
    }
    return row;
}

// An int, so that it compares directly with the signed loop index and the item data.
int SignatureCountOf(const CTXAuxData& aux)
{
    return int(aux.GetSignatures().size());
}

}  // namespace

CSigRecipientsDlg::CSigRecipientsDlg(CTXAuxData* aux, QWidget* parent) : CDialog(parent), m_aux(aux)
{
    SetDlgCtrlID(kSigRecipientsDialogId);
    setWindowTitle(QStringLiteral("Electronic Signature Recipients"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    m_explanation = new QLabel(QStringLiteral("Some of the electronic signatures attached to this transcript are "
                                              "only valid for certain named recipients."),
                               this);
    m_explanation->setWordWrap(true);
    SetControlId(m_explanation, kSigRecipientsExplanationId);
    auto* text = new QLabel(QStringLiteral("Selecting from the following list confirms you as an applicable "
                                           "recipient, and that the corresponding signatures are valid for your "
                                           "use."),
                            this);
    text->setWordWrap(true);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetControlId(m_list, kSigRecipientsListId);
    auto* hint = new QLabel(QStringLiteral("Press Ctrl+Click to select multiple entries"), this);

    m_confirm = new QPushButton(QStringLiteral("Confirm"), this);
    SetControlId(m_confirm, 1);
    m_confirm->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_cancel, 2);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);

    layout->addWidget(m_explanation);
    layout->addWidget(text);
    layout->addWidget(m_list);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    QObject::connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    QObject::connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
    QObject::connect(m_confirm, &QPushButton::clicked, this, [this] { OnConfirm(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });

    // Comes last because it needs m_list and m_confirm; a later call finds m_initialised set and
    // adds no second set of rows.
    OnInitDialog();
}

void CSigRecipientsDlg::OnInitDialog()
{
    if (m_initialised)
        return;
    m_initialised = true;
    if (m_aux != nullptr) {
        for (int i = 0; i < SignatureCountOf(*m_aux); ++i) {
            auto* item = new QListWidgetItem(ToQString(RecipientsRow(m_aux->Signatures[i].szText5.Str())), m_list);
            // OnConfirm finds the signature by this index, not by the row's text, which several
            // signatures may share, such as "Everyone".
            item->setData(Qt::UserRole, i);
        }
    }
    m_confirm->setEnabled(false);
    // Centred on the parent when shown, as every dialog of adapters/ui is.
}

void CSigRecipientsDlg::OnSelectionChanged()
{
    m_confirm->setEnabled(!m_list->selectedItems().isEmpty());
}

void CSigRecipientsDlg::OnDoubleClick()
{
    // A double click with Ctrl held can leave nothing selected, so the selection is looked at
    // again before confirming.
    OnSelectionChanged();
    if (!m_list->selectedItems().isEmpty())
        OnConfirm();
}

void CSigRecipientsDlg::OnConfirm()
{
    if (m_aux != nullptr) {
        for (int row = 0; row < m_list->count(); ++row) {
            QListWidgetItem* item = m_list->item(row);
            const int index = item->data(Qt::UserRole).toInt();
            // Selected rows keep the flag they had; nothing is switched on here. With rows 0 to 2
            // and only row 1 selected, signatures 0 and 2 get 0.
            if (!item->isSelected() && index >= 0 && index < SignatureCountOf(*m_aux))
                m_aux->Signatures[index].dwValue = 0;
        }
    }
    done(QDialog::Accepted);
}
