/*
 * Walks content wizards from code as a user would: each Add method and LoadFile builds one wizard
 * around the host, shows it modeless, fills in widgets where the walk needs them, presses the
 * wizard's own buttons and returns its data. Every walk clears finished before the first step that
 * can fail and sets it again through Finish, so an empty answer with finished false means that the
 * walk stopped on the way.
 */
#include "testsupport/wizardhost.h"

#include "contentwizard/ui/contentwizards.h"
#include "contentwizard/ui/filedialogs.h"
#include "contentwizard/ui/fileselectpages.h"
#include "contentwizard/ui/propertypages.h"
#include "contentwizard/ui/transcriptlinkpage.h"
#include "contentwizard/ui/wizardhost.h"
#include "widgets/checklist.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>

#include <algorithm>

namespace qvtest {

namespace {

// Sets the library's modal hook for a scope.
class ScopedWizardHook {
public:
    // SetWizardModalHook hands back the hook it replaces. Keeping that one lets the destructor
    // restore it, so scopes may nest as long as they end in reverse order.
    explicit ScopedWizardHook(ModalHook hook) : m_old(SetWizardModalHook(std::move(hook))) {}
    ~ScopedWizardHook() { SetWizardModalHook(std::move(m_old)); }
    // A copy would restore the old hook a second time, perhaps over one set since.
    ScopedWizardHook(const ScopedWizardHook&) = delete;
    ScopedWizardHook& operator=(const ScopedWizardHook&) = delete;

private:
    ModalHook m_old;
};

// Each byte becomes one character, so a two-byte UTF-8 letter gives two characters. The text ends
// at the first NUL, because only c_str() is passed.
QString Q(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

void Type(QLineEdit* edit, const std::string& text)
{
    // A test cannot clear a prefilled field this way: empty text means no typing at all.
    if (!text.empty())
        edit->setText(Q(text));
}

void Type(QComboBox* box, const std::string& text)
{
    if (!text.empty())
        box->setEditText(Q(text));
}

void Finish(CWizardSheet& wizard, bool& finished)
{
    QAbstractButton* finish = wizard.button(QWizard::FinishButton);
    if (finish->isEnabled())
        finish->click();
    // The answer comes from the wizard's state, not from the click: a disabled button or a refused
    // Finish leaves finished false.
    finished = wizard.HasEnded() && wizard.GetEndResult() == QDialog::Accepted;
}

std::vector<CDataImportData> DescribeItem(CDataImportWizard& wizard, const WizardItemFields& fields, bool& finished)
{
    finished = false;
    if (!wizard.ShowModeless())
        return {};
    CDataImportFilePropertiesWizPage* page = wizard.GetPropsPage();
    // Several files stay listed on the first page until Next.
    if (wizard.GetActivePage() == wizard.GetFilePage())
        wizard.button(QWizard::NextButton)->click();
    if (wizard.GetActivePage() != page)
        return {};
    Type(page->TitleEdit(), fields.title);
    Type(page->TypeBox(), fields.type);
    Type(page->AuthorBox(), fields.author);
    Type(page->RecipientBox(), fields.recipient);
    Type(page->BatesStartEdit(), fields.batesStart);
    Type(page->BatesEndEdit(), fields.batesEnd);
    // Month and day count only together with a year. QDateEdit ignores an invalid date such as
    // 2023-02-30, which would leave the box checked and the earlier date in place.
    if (fields.year != 0) {
        page->DateCheck()->setChecked(true);
        page->DateEdit()->setDate(QDate(fields.year, fields.month, fields.day));
    }
    Finish(wizard, finished);
    // The data is returned even when Finish did not go through; callers tell the cases apart by
    // finished.
    return wizard.GetData();
}

}  // namespace

bool WizardTestHost::ValidateFile(const std::string& path, QWidget*)
{
    return std::find(refused.begin(), refused.end(), path) == refused.end();
}

std::vector<CDataImportData> WizardTestHost::AddDocument(const std::vector<std::string>& files,
                                                         const WizardItemFields& fields)
{
    // The wizard gets a copy declared before it, so the list outlives the wizard and the caller's
    // files stay untouched.
    std::vector<std::string> list = files;
    CDataImportWizard wizard(*this, list, nullptr, nullptr, nullptr, false, false);
    return DescribeItem(wizard, fields, finished);
}

std::vector<CDataImportData> WizardTestHost::AddPleading(const std::vector<std::string>& files,
                                                         const WizardItemFields& fields)
{
    std::vector<std::string> list = files;
    CPleadingsImportWizard wizard(*this, list, nullptr, nullptr, nullptr, false, false);
    return DescribeItem(wizard, fields, finished);
}

std::vector<CDataImportData> WizardTestHost::AddBatch(const std::vector<std::string>& files,
                                                      const std::vector<std::string>& transcriptNames,
                                                      const std::vector<std::string>& transcriptIds,
                                                      const std::vector<int>& checked)
{
    finished = false;
    CPubDataImportWizard wizard(*this, nullptr, nullptr, false, !transcriptNames.empty());
    wizard.SetTranscriptList(transcriptNames);
    wizard.SetTranscriptIDList(transcriptIds);
    if (!wizard.ShowModeless())
        return {};
    auto* page = static_cast<CPubDataImportFileSelectWizPage*>(wizard.GetFilePage());
    // Files a.pdf and b.pdf become "a.pdf" "b.pdf", quoted so that a space inside a name does not
    // split it.
    std::string names;
    for (const std::string& file : files)
        names += "\"" + file + "\" ";
    {
        // Answers only the file chooser; another dialog is rejected. The hook's scope closes right
        // after the click, so later dialogs meet the previous hook again.
        ScopedWizardHook hook([&](QDialog& dialog) {
            auto* chooser = dynamic_cast<CWizardFileDialog*>(&dialog);
            if (chooser == nullptr)
                return int(QDialog::Rejected);
            chooser->SetFileNameText(names);
            return int(QDialog::Accepted);
        });
        page->OnAddButtonClick();
    }
    // A click toggles the box, so it is sent only while batch mode is off.
    if (!page->IsBatchMode())
        page->GetBatchBox()->click();
    if (wizard.IsUsingTranscriptPage()) {
        wizard.button(QWizard::NextButton)->click();
        CTranscriptLinkPage* links = wizard.GetTransLinkPage();
        if (wizard.GetActivePage() != links)
            return {};
        for (int row : checked)
            links->GetList()->SelectItem(row, true);
    }
    Finish(wizard, finished);
    return wizard.GetData();
}

std::vector<CDataImportData> WizardTestHost::AddResearch(const std::string& file, const WizardItemFields& fields)
{
    finished = false;
    CResearchWizard wizard(*this, std::vector<std::string>{file}, nullptr, 0);
    if (!wizard.ShowModeless())
        return {};
    wizard.button(QWizard::NextButton)->click();
    CDataImportResearchPropertiesPage* page = wizard.GetPropsPage();
    if (wizard.GetActivePage() != page)
        return {};
    Type(page->TitleEdit(), fields.title);
    Type(page->TypeBox(), fields.type);
    Type(page->AuthorBox(), fields.author);
    Type(page->CategoryBox(), fields.category);
    if (fields.year != 0) {
        page->DateCheck()->setChecked(true);
        page->DateEdit()->setDate(QDate(fields.year, fields.month, fields.day));
    }
    Finish(wizard, finished);
    return wizard.GetData();
}

std::vector<CDataImportData> WizardTestHost::LoadFile(const std::string& loadFile, const std::string& description,
                                                      std::vector<std::string>& errors)
{
    finished = false;
    CDataImportWizard wizard(*this, loadFile.c_str(), description.c_str(), nullptr, nullptr, nullptr, false, false);
    if (!wizard.ShowModeless())
        return {};
    Finish(wizard, finished);
    // Filled only once the wizard was shown; after the early return above, the caller's errors are
    // unchanged.
    errors = wizard.GetErrors();
    return wizard.GetData();
}

}  // namespace qvtest
