/*
 * Runs three small input dialogs and supplies the button row and range text that other dialogs can
 * share. Each dialog keeps its result in a plain integer, which its controls and handlers update
 * and its accept() settles before the base class closes the window. The two zoom dialogs also
 * write back into the controls they listen to, so their signals are connected only after the
 * starting values are in place, and their handlers are built to stand being triggered by their own
 * changes.
 */
#include "shell/smalldialogs.h"

#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The connection to QDialog::accept is a virtual call, so OK runs the accept() override of the
// dialog concerned, with its checks, and not the base version directly.
QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The box is owned here and is destroyed once the modal run returns.
void ShowBox(const std::string& text)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, kMbOk | kMbIconExclamation);
    RunModal(*box);
}

}  // namespace

// For example 0 gives 10, 150 stays 150 and 5000 gives 1000.
int ClampZoomPercent(int percent)
{
    return std::clamp(percent, kMinZoomPercent, kMaxZoomPercent);
}

// The buttons belong to the dialog as child widgets; the returned pointers, in the order given,
// are for further set-up and must not be deleted. An empty list gives an empty row and no default
// button.
std::vector<QPushButton*> AddDialogButtonRow(QDialog* dialog, QBoxLayout* layout,
                                             std::initializer_list<DialogButton> buttons)
{
    std::vector<QPushButton*> made;
    auto* row = new QHBoxLayout;
    // The stretch comes before the buttons and takes up the spare width, which pushes them to the
    // right.
    row->addStretch();
    for (const DialogButton& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), dialog);
        SetControlId(button, b.id);
        // The id is copied because the handler runs long after the loop variable and the
        // initializer list are gone.
        const int id = b.id;
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, id] { dialog->done(id); });
        row->addWidget(button);
        made.push_back(button);
    }
    if (!made.empty())
        made.front()->setDefault(true);
    layout->addLayout(row);
    return made;
}

std::string IntegerRangeMessage(int minimum, int maximum)
{
    return "Please enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".";
}

// ---- go to page ---------------------------------------------------------------

CGoToPageDlg::CGoToPageDlg(QWidget* parent) : CDialog(parent)
{
    SetDlgCtrlID(kIdd);
    setWindowTitle(QStringLiteral("Go To Page"));
    m_pEdit = new QLineEdit(this);
    SetControlId(m_pEdit, kIdcNumber);
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("&Number:"), this);
    label->setBuddy(m_pEdit);
    form->addRow(label, m_pEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));
}

// Call this before the dialog is shown: without it the field is empty and only page 1 is accepted.
// The starting page is not checked against the limits here, only in accept().
void CGoToPageDlg::SetRange(int page, int minimum, int maximum)
{
    m_nPage = page;
    m_nMin = minimum;
    m_nMax = maximum;
    m_pEdit->setText(QString::number(page));
    m_pEdit->selectAll();
}

// The text is selected and focused once the window is being shown, so the first digit typed
// replaces the old page number.
void CGoToPageDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    m_pEdit->selectAll();
    m_pEdit->setFocus();
}

void CGoToPageDlg::accept()
{
    bool ok = false;
    // Whole text, blanks around it allowed, as the framework's parse.
    long value = m_pEdit->text().trimmed().toLong(&ok);
    // The comparison is made on the long, before the narrowing to int, so a number too large for
    // int is refused and not cut. With a range of 1 to 250, " 12 " is taken as 12, while "251",
    // "12a" and an empty field bring up the message. m_nPage keeps its old value on refusal.
    if (!ok || value < m_nMin || value > m_nMax) {
        ShowBox(IntegerRangeMessage(m_nMin, m_nMax));
        m_pEdit->setFocus();
        m_pEdit->selectAll();
        return;
    }
    m_nPage = static_cast<int>(value);
    CDialog::accept();
}

// ---- zoom with presets ----------------------------------------------------------

int CZoomDialog::RadioFor(int percent)
{
    return percent == 100 ? 1 : percent == 200 ? 0 : -1;
}

// m_nRadio is worked out from m_nPercent, which relies on m_nPercent being declared first in the
// class.
CZoomDialog::CZoomDialog(int percent, QWidget* parent)
    : CDialog(parent), m_nPercent(ClampZoomPercent(percent)), m_nRadio(RadioFor(m_nPercent))
{
    SetDlgCtrlID(kIdd);
    setWindowTitle(QStringLiteral("Zoom"));
    auto* group = new QGroupBox(QStringLiteral("Zoom to"), this);
    m_p200 = new QRadioButton(QStringLiteral("&200%"), group);
    m_p100 = new QRadioButton(QStringLiteral("&100%"), group);
    SetControlId(m_p200, kIdc200);
    SetControlId(m_p100, kIdc100);
    // Checked by hand: neither is checked for another percentage.
    m_p200->setAutoExclusive(false);
    // With auto-exclusion on, Qt would not let the last checked button be cleared, and 150% could
    // not be shown with both off.
    m_p100->setAutoExclusive(false);
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_p200);
    radios->addWidget(m_p100);

    // The edit and its up-down control are one box here.
    m_pSpin = new QSpinBox(this);
    SetControlId(m_pSpin, kIdcPercent);
    m_pSpin->setRange(kMinZoomPercent, kMaxZoomPercent);
    m_pSpin->setValue(m_nPercent);
    auto* percentRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Percent:"), this);
    label->setBuddy(m_pSpin);
    percentRow->addWidget(label);
    percentRow->addWidget(m_pSpin);
    percentRow->addWidget(new QLabel(QStringLiteral("%"), this));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(percentRow);
    layout->addWidget(OkCancel(this));
    RefreshRadios();

    // The clicked signal comes from the user's click and not from setChecked(), so RefreshRadios
    // does not lead back into OnPreset.
    connect(m_p200, &QRadioButton::clicked, this, [this] { OnPreset(200); });
    connect(m_p100, &QRadioButton::clicked, this, [this] { OnPreset(100); });
    connect(m_pSpin, &QSpinBox::valueChanged, this, &CZoomDialog::OnPercentChanged);
}

// Changing the spin box runs OnPercentChanged, which reaches the same state. If the box already
// holds the value no signal comes, yet the click has switched the checked button off; the explicit
// refresh switches it on again.
void CZoomDialog::OnPreset(int percent)
{
    m_nPercent = percent;
    m_pSpin->setValue(percent);
    m_nRadio = RadioFor(percent);
    RefreshRadios();
}

void CZoomDialog::OnPercentChanged(int value)
{
    m_nPercent = ClampZoomPercent(value);
    m_nRadio = RadioFor(m_nPercent);
    RefreshRadios();
}

void CZoomDialog::RefreshRadios()
{
    m_p200->setChecked(m_nRadio == 0);
    m_p100->setChecked(m_nRadio == 1);
}

void CZoomDialog::accept()
{
    // Text still being typed is turned into a value first, so pressing OK straight after typing
    // does not return the earlier number.
    m_pSpin->interpretText();
    m_nPercent = ClampZoomPercent(m_pSpin->value());
    CDialog::accept();
}

// ---- zoom from a list -------------------------------------------------------------

CBasicZoomDialog::CBasicZoomDialog(int percent, QWidget* parent) : CDialog(parent), m_nPercent(percent)
{
    SetDlgCtrlID(kIdd);
    setWindowTitle(QStringLiteral("Zoom"));
    m_pCombo = new QComboBox(this);
    m_pCombo->setEditable(true);
    // Pressing Enter on a typed percentage must not add it to the list, whose first and last
    // entries serve as limits in OnEditChanged.
    m_pCombo->setInsertPolicy(QComboBox::NoInsert);
    SetControlId(m_pCombo, kIdcZoom);
    for (int preset : kPresets)
        m_pCombo->addItem(QStringLiteral("%1%").arg(preset));
    QString own = QStringLiteral("%1%").arg(percent);
    int index = m_pCombo->findText(own);
    if (index >= 0) {
        m_pCombo->setCurrentIndex(index);
    } else {
        // Filling the list makes its first entry current, so the index is cleared before a value
        // of its own, such as "150%", is put in the field. 100 would instead be found and
        // selected.
        m_pCombo->setCurrentIndex(-1);
        m_pCombo->setEditText(own);
    }

    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("Zoom To:"), this);
    label->setBuddy(m_pCombo);
    form->addRow(label, m_pCombo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(OkCancel(this));

    connect(m_pCombo, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_bRewriting)
            m_nPercent = ReadPercentage();
    });
    connect(m_pCombo, &QComboBox::editTextChanged, this, &CBasicZoomDialog::OnEditChanged);
}

// "75%" and " 75 %" both give 75; "%", "12.5%" and an empty field give 0, which OnEditChanged
// treats as too small.
int CBasicZoomDialog::ReadPercentage() const
{
    QString text = m_pCombo->currentText();
    text.remove(QLatin1Char('%'));
    bool ok = false;
    int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void CBasicZoomDialog::OnEditChanged(const QString& /*text*/)
{
    if (m_bRewriting)
        return;
    // The changes below emit the same signals again at once; the flag stops them from re-entering
    // this method or the index handler. Each path must reach the line that clears it, or later
    // edits would be ignored.
    m_bRewriting = true;
    m_nPercent = ReadPercentage();
    if (m_nPercent < 1) {
        // Setting the text as well as the index makes the field read "25%" whether or not the
        // first entry was already current. An emptied field ends up here too.
        m_pCombo->setCurrentIndex(0);
        m_pCombo->setEditText(m_pCombo->itemText(0));
        m_nPercent = kPresets[0];
    } else if (m_nPercent > kPresets[std::size(kPresets) - 1]) {
        int last = static_cast<int>(std::size(kPresets)) - 1;
        m_pCombo->setCurrentIndex(last);
        m_pCombo->setEditText(m_pCombo->itemText(last));
        m_nPercent = kPresets[std::size(kPresets) - 1];
    } else {
        // Typing 5 after the 1 of "1%" gives "15%", and the cursor is put at position 2, before
        // the sign, so the next digit joins the number. Values from 1 to 9 are let through as the
        // start of a longer number; GetPercentage raises them to 10.
        QString shown = QStringLiteral("%1%").arg(m_nPercent);
        if (m_pCombo->currentText() != shown)
            m_pCombo->setEditText(shown);
        if (QLineEdit* edit = m_pCombo->lineEdit())
            edit->setCursorPosition(static_cast<int>(shown.size()) - 1);
    }
    m_bRewriting = false;
}

void CBasicZoomDialog::accept()
{
    m_nPercent = ReadPercentage();
    CDialog::accept();
}
