/*
 * Shows a bundle's case and client data in a dialog and writes them back when OK is pressed.
 * OnInitDialog copies the bundle's values into the controls once, and ApplyToBundle is the step
 * that carries them back, so leaving by Cancel or Close changes nothing in the bundle. In between,
 * the case title is made from plaintiff and defendant for as long as m_bAutoTitle holds, which
 * depends on the stored title and on what the user types. Four of the fields are history combo
 * boxes whose entries are remembered on OK.
 */
#include "shell/bundleprops.h"

#include "bundle/bundlerecords.h"
#include "bundle/pubbundle.h"
#include "base/lascii.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/historycombobox.h"
#include "util/ui/qttext.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include <strings.h>

namespace {

// Losing the focus counts as a change of the party's text.
class CFocusOutFilter : public QObject {
public:
    CFocusOutFilter(QObject* parent, std::function<void()> onFocusOut)
        : QObject(parent), m_onFocusOut(std::move(onFocusOut))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut)
            m_onFocusOut();
        // The event is passed on, so the edit field still does its own focus handling.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onFocusOut;
};

std::string TextOf(const QComboBox* combo)
{
    return FromQString(combo->currentText());
}

// Selects the entry equal to the stored value (without regard to case);
// a value the list lacks becomes the edit text and a remembered entry.
void ShowStoredValue(CHistoryComboBoxEx* combo, const std::string& value)
{
    combo->FillList();
    // MatchFixedString compares whole texts without regard to case, so a stored "fela" selects the
    // entry "FELA".
    const int found = combo->findText(ToQString(value), Qt::MatchFixedString);
    if (found >= 0) {
        combo->setCurrentIndex(found);
    } else if (!value.empty()) {
        combo->setEditText(ToQString(value));
        combo->SaveCurrentText();
        // Set a second time because saving refills the list, which may not leave the stored value
        // in the edit field.
        combo->setEditText(ToQString(value));
    }
}

}  // namespace

const std::vector<std::string>& CBundlePropertiesDlg::FixedCaseTypes()
{
    static const std::vector<std::string> types = {
        "Discrimination",        "FELA",                  "Insurance Litigation", "Malicious Prosecution",
        "Medical Malpractice",   "Medical Negligence",    "Personal Injury",      "Premises Liability",
        "Products Liability",    "Sexual Harassment",     "Unfair Trade Practices", "Workers Compensation",
        "Wrongful Death",        "Wrongful Denial",       "Wrongful Termination"};
    return types;
}

// The controls are children of the dialog and are deleted by Qt with it. The bundle is held by
// reference and must outlive the dialog.
CBundlePropertiesDlg::CBundlePropertiesDlg(CPubBundle& bundle, QWidget* parent)
    : CDialog(parent),
      m_caseType(new CHistoryComboBoxEx("BundlePropType", 15, 50, this, this)),
      m_plaintiff(new CHistoryComboBoxEx("BundlePropPlaintiff", 15, 100, this, this)),
      m_defendant(new CHistoryComboBoxEx("BundlePropDefendant", 15, 100, this, this)),
      m_client(new CHistoryComboBoxEx("BundlePropClient", 15, 200, this, this)),
      m_caseTitle(new QLineEdit(this)),
      m_reference(new QLineEdit(this)),
      m_matter(new QLineEdit(this)),
      m_coverPage(new QCheckBox(QStringLiteral("Display Parvex Bundle cover page"), this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)),
      m_close(new QPushButton(QStringLiteral("Close"), this)),
      m_bundle(bundle)
{
    SetDlgCtrlID(kTemplateId);
    setWindowTitle(QStringLiteral("Bundle Properties"));
    SetControlId(m_plaintiff, kIdPlaintiff);
    SetControlId(m_defendant, kIdDefendant);
    SetControlId(m_caseTitle, kIdCaseTitle);
    SetControlId(m_matter, kIdMatter);
    SetControlId(m_caseType, kIdCaseType);
    SetControlId(m_client, kIdClient);
    SetControlId(m_reference, kIdReference);
    SetControlId(m_coverPage, kIdCoverPage);
    SetControlId(m_ok, kIdOk);
    SetControlId(m_cancel, kIdCancel);
    SetControlId(m_close, kIdClose);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto row = [&](const char* label, QWidget* control) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        // The buddy link makes the label's "&" letter move the focus to the control: Alt+P goes to
        // the plaintiff.
        text->setBuddy(control);
        form->addRow(text, control);
    };
    row("&Plaintiff:", m_plaintiff);
    row("D&efendant:", m_defendant);
    row("&Case title:", m_caseTitle);
    row("Matter #:", m_matter);
    row("Case &Type:", m_caseType);
    row("Cl&ient:", m_client);
    row("&Reference:", m_reference);
    layout->addLayout(form);
    layout->addWidget(m_coverPage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    // Stays hidden unless OnInitDialog finds the dialog read-only, where it takes the place of OK
    // and Cancel.
    m_close->hide();
    m_ok->setDefault(true);

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // "Close" ends the dialog as Cancel does.
    connect(m_close, &QPushButton::clicked, this, [this] { reject(); });
    // Only the user's changes notify, as on the platform.
    for (CHistoryComboBoxEx* party : {m_plaintiff, m_defendant}) {
        // Qt emits activated and textEdited for user input only, so filling the controls from code
        // does not rebuild the title.
        connect(party, &QComboBox::activated, this, [this] { OnPartyChanged(); });
        connect(party->lineEdit(), &QLineEdit::textEdited, this, [this] { OnPartyChanged(); });
        auto* filter = new CFocusOutFilter(party, [this] { OnPartyChanged(); });
        party->lineEdit()->installEventFilter(filter);
        m_focusFilters.push_back(filter);
    }
    connect(m_caseTitle, &QLineEdit::textEdited, this, [this] { OnCaseTitleChanged(); });
}

CBundlePropertiesDlg::~CBundlePropertiesDlg()
{
    // The filters call back into the dialog, so they go before Qt deletes the child controls, when
    // a late loss of focus could still reach a half-destroyed dialog. Deleting one also takes it
    // off its parent combo box, so it is not deleted twice.
    for (QObject* filter : m_focusFilters)
        delete filter;
}

int CBundlePropertiesDlg::DoModal()
{
    // A caller may run OnInitDialog beforehand and change controls; they are not filled again
    // here.
    if (!m_bInitialised)
        OnInitDialog();
    return CDialog::DoModal();
}

void CBundlePropertiesDlg::OnInitDialog()
{
    // Set first because MakeAutoTitle returns an empty text until then, and the title comparison
    // below needs the real one.
    m_bInitialised = true;
    const CCaseDescriptor descriptor = m_bundle.GetCaseDescriptor();
    const CPubBundleClient client = m_bundle.GetClient();
    if (m_bundle.GetShowCoverPage()) {
        m_nCoverPage = 1;
        m_coverPage->setChecked(true);
    }
    m_caseTitle->setText(ToQString(descriptor.strCaseName));
    m_matter->setText(ToQString(descriptor.strNumber));
    m_reference->setText(ToQString(client.strReference));
    // The fixed entries have to be known before ShowStoredValue fills the list and searches it.
    m_caseType->SetFixedEntries(FixedCaseTypes());

    ShowStoredValue(m_caseType, descriptor.strType);
    ShowStoredValue(m_client, client.strClientName);
    ShowStoredValue(m_plaintiff, descriptor.strPlaintiff);
    ShowStoredValue(m_defendant, descriptor.strDefendant);

    // An empty title follows the parties as one equal to their automatic
    // title does; any other title was the user's.
    const std::string title = FromQString(m_caseTitle->text());
    // The parties must already be shown, as MakeAutoTitle reads them from the controls. With Smith
    // and Jones, a stored "smith v. jones" still follows the parties, while "Smith matter" stops
    // that.
    if (!title.empty() && !QVFC::AsciiEqualNoCase(title, MakeAutoTitle()))
        m_bAutoTitle = false;

    if (m_bReadOnly) {
        m_coverPage->hide();
        MarkControlsReadOnly(this, nullptr);
        m_ok->hide();
        m_cancel->hide();
        m_close->show();
        // Comes after MarkControlsReadOnly, which is given the whole dialog, so that the one
        // remaining button can be pressed.
        m_close->setEnabled(true);
        m_close->setDefault(true);
    }
    // QLineEdit cuts text that exceeds a new limit, so a longer stored value is shortened here,
    // after the title comparison has seen it in full.
    m_caseTitle->setMaxLength(kCaseTitleLimit);
    m_reference->setMaxLength(kReferenceLimit);
    m_matter->setMaxLength(kMatterLimit);
}

std::string CBundlePropertiesDlg::MakeAutoTitle() const
{
    if (!m_bInitialised)
        return std::string();
    const std::string plaintiff = TextOf(m_plaintiff);
    const std::string defendant = TextOf(m_defendant);
    // One party is enough for a title: Smith without a defendant gives "Smith v. ". With neither,
    // the title is empty rather than a bare " v. ".
    if (plaintiff.empty() && defendant.empty())
        return std::string();
    std::string title = plaintiff + " v. " + defendant;
    if (title.size() > static_cast<size_t>(kCaseTitleLimit))
        title.resize(kCaseTitleLimit);
    return title;
}

// Runs on a choice from the list, on typing and on loss of focus. Repeated calls do no harm, since
// the same parties give the same title, and a title the user typed is left alone.
void CBundlePropertiesDlg::OnPartyChanged()
{
    const std::string title = MakeAutoTitle();
    if (!m_bAutoTitle)
        return;
    m_bSettingTitle = true;
    m_caseTitle->setText(ToQString(title));
    m_bSettingTitle = false;
}

void CBundlePropertiesDlg::OnCaseTitleChanged()
{
    if (m_bSettingTitle)
        return;
    // Typing a title stops the following; clearing it resumes it.
    m_bAutoTitle = m_caseTitle->text().isEmpty();
}

void CBundlePropertiesDlg::ApplyToBundle()
{
    m_nCoverPage = m_coverPage->isChecked() ? 1 : 0;
    m_bundle.SetShowCoverPage(m_nCoverPage != 0);
    // The descriptor is fetched, changed and set back whole, so fields the dialog does not show
    // keep their values. The client below is handled the same way.
    CCaseDescriptor descriptor = m_bundle.GetCaseDescriptor();
    descriptor.strDefendant = TextOf(m_defendant);
    descriptor.strPlaintiff = TextOf(m_plaintiff);
    descriptor.strNumber = FromQString(m_matter->text());
    descriptor.strCaseName = FromQString(m_caseTitle->text());
    descriptor.strType = TextOf(m_caseType);
    m_bundle.SetCaseDescriptor(descriptor);
    CPubBundleClient client = m_bundle.GetClient();
    client.strClientName = TextOf(m_client);
    client.strReference = FromQString(m_reference->text());
    m_bundle.SetClient(client);
}

void CBundlePropertiesDlg::OnOK()
{
    // The remembered entries first: saving refills a list, which keeps the
    // text it saved.
    for (CHistoryComboBoxEx* combo : {m_caseType, m_client, m_defendant, m_plaintiff}) {
        // Taken before the save, so that the user's exact text can be put back for ApplyToBundle
        // to read.
        const QString text = combo->currentText();
        combo->SaveCurrentText();
        combo->setEditText(text);
    }
    ApplyToBundle();
    done(kIdOk);
}

// Qt also calls this for Escape and for closing the window, so those ways out give kIdCancel like
// the Cancel and Close buttons.
void CBundlePropertiesDlg::reject()
{
    done(kIdCancel);
}
