#include "bundlebuild/ui/docpropdlg.h"

#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* ListBox(QWidget* parent, const std::vector<std::string>& values, const std::string& current,
                   bool readOnly)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& value : values)
        box->addItem(ToQString(value));
    box->setEditText(ToQString(current));
    box->setEnabled(!readOnly);
    return box;
}

QLineEdit* LineEdit(QWidget* parent, const std::string& text, bool readOnly)
{
    auto* edit = new QLineEdit(ToQString(text), parent);
    edit->setReadOnly(readOnly);
    return edit;
}

}  // namespace

CDocPropDlg::CDocPropDlg(const cui::CDocPropDlgRequest& request, QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(kDocPropDialogId);
    setWindowTitle(QStringLiteral("Document Properties"));
    setModal(true);
    const bool readOnly = request.bReadOnly;

    m_title = LineEdit(this, request.strTitle, readOnly);
    m_type = ListBox(this, request.types, request.strType, readOnly);
    m_author = ListBox(this, request.authors, request.strAuthor, readOnly);
    m_recipient = ListBox(this, request.recipients, request.strRecipient, readOnly);
    m_batesStart = LineEdit(this, request.strBatesStart, readOnly);
    m_batesEnd = LineEdit(this, request.strBatesEnd, readOnly);

    const bool dated = request.date.GetStatus() == COleDateTime::valid;
    m_dateOn = new QCheckBox(QStringLiteral("Date"), this);
    m_dateOn->setChecked(dated);
    m_dateOn->setEnabled(!readOnly);
    m_date = new QDateEdit(this);
    m_date->setCalendarPopup(true);
    m_date->setDate(dated ? QDate(request.date.GetYear(), request.date.GetMonth(), request.date.GetDay())
                          : QDate::currentDate());
    m_date->setEnabled(dated && !readOnly);
    QObject::connect(m_dateOn, &QCheckBox::toggled, m_date, [this, readOnly](bool on) {
        m_date->setEnabled(on && !readOnly);
    });

    m_ocr = new QCheckBox(QStringLiteral("Read the page images by OCR"), this);
    m_ocr->setChecked(request.nOcr == 1);
    m_ocr->setEnabled(request.bOfferOcr && request.bIsImage && !readOnly);
    m_ocr->setVisible(request.bOfferOcr);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Title:"), m_title);
    form->addRow(QStringLiteral("Type:"), m_type);
    form->addRow(QStringLiteral("Author:"), m_author);
    form->addRow(QStringLiteral("Recipient:"), m_recipient);
    form->addRow(QStringLiteral("Bates start:"), m_batesStart);
    form->addRow(QStringLiteral("Bates end:"), m_batesEnd);
    form->addRow(m_dateOn, m_date);
    form->addRow(m_ocr);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    SetControlId(m_ok, 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

cui::CDocPropDlgResult CDocPropDlg::GetResult() const
{
    cui::CDocPropDlgResult result;
    result.strTitle = FromQString(m_title->text());
    result.strType = FromQString(m_type->currentText());
    result.strAuthor = FromQString(m_author->currentText());
    result.strRecipient = FromQString(m_recipient->currentText());
    result.strBatesStart = FromQString(m_batesStart->text());
    result.strBatesEnd = FromQString(m_batesEnd->text());
    result.nOcr = m_ocr->isChecked() ? 1 : 0;
    result.bDateOn = m_dateOn->isChecked();
    const QDate date = m_date->date();
    result.date = COleDateTime(date.year(), date.month(), date.day(), 0, 0, 0);
    return result;
}

bool RunDocPropertiesDialog(const cui::CDocPropDlgRequest& request, cui::CDocPropDlgResult& result)
{
    CDocPropDlg dialog(request, QApplication::activeWindow());
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    result = dialog.GetResult();
    return true;
}
