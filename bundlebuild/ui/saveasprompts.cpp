#include "bundlebuild/ui/saveasprompts.h"

#include "adapters/ui/modal.h"
#include "util/dialogfolders.h"
#include "util/ui/filedialogstart.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStringList>

#include <sys/stat.h>

namespace {

std::vector<std::string> SplitBars(const std::string& filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t bar = filter.find('|', start);
        const std::string part = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        parts.push_back(part);
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return parts;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class CQtSaveAsProgress : public ISaveAsProgress {
public:
    CQtSaveAsProgress() : m_dialog(QApplication::activeWindow())
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }
    void Start(const std::string& caption, int32_t range) override
    {
        m_dialog.setWindowTitle(QString::fromStdString(caption));
        m_dialog.setRange(0, range > 0 ? range : 0);
        m_dialog.setValue(0);
        m_position = 0;
        m_dialog.show();
    }
    bool Step(int32_t delta) override
    {
        m_position = std::max(0, m_position + delta);
        m_dialog.setValue(std::min(m_position, m_dialog.maximum()));
        QApplication::processEvents();
        return !m_dialog.wasCanceled();
    }
    void SetMessage(const std::string& text) override
    {
        m_message = text;
        Show();
    }
    void SetDetail(const std::string& text) override
    {
        m_detail = text;
        Show();
    }

private:
    void Show() { m_dialog.setLabelText(QString::fromStdString(m_message + "\n" + m_detail)); }
    QProgressDialog m_dialog;
    int32_t m_position = 0;
    std::string m_message;
    std::string m_detail;
};

CQtSaveAsPrompts* g_installed = nullptr;

}  // namespace

QStringList SaveAsNameFilters(const std::string& filter)
{
    QStringList filters;
    const std::vector<std::string> parts = SplitBars(filter);
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        const QString pattern = QString::fromStdString(parts[i + 1]).replace(';', ' ');
        const QString description = QString::fromStdString(parts[i]);
        // The dialog reads the patterns from the last parentheses, separated
        // by blanks. A description that shows its own pattern already (with
        // blanks or semicolons) gets it in that form in its place; any other
        // gets the pattern added.
        const qsizetype open = description.lastIndexOf('(');
        if (open >= 0 && description.endsWith(')')) {
            const QString shown = description.mid(open + 1, description.size() - open - 2);
            if (shown.split(QRegularExpression("[; ]+"), Qt::SkipEmptyParts) ==
                pattern.split(' ', Qt::SkipEmptyParts)) {
                filters << description.left(open) + "(" + pattern + ")";
                continue;
            }
        }
        filters << description + " (" + pattern + ")";
    }
    return filters;
}

bool CQtSaveAsPrompts::ChooseSavePath(const CSaveFileRequest& request, CSaveFileChoice& choice)
{
    const QStringList filters = SaveAsNameFilters(request.filter);
    // The folder is remembered per extension of the entry: a PDF goes where
    // PDFs went last.
    auto kindOf = [&](int32_t index) {
        return index >= 1 && size_t(index) <= request.extensions.size()
                   ? FileDialogKindOf(request.extensions[size_t(index - 1)], false)
                   : FileDialogKindOf("", false);
    };
    for (;;) {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
        StartFileDialogAt(dialog, kindOf(request.filterIndex), QString::fromStdString(request.fileName));
        if (RunModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        const int index = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
        std::string path = dialog.selectedFiles().front().toStdString();
        const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
        if (request.appendExtension && name.find('.') == std::string::npos && path.back() != '.' && index >= 1 &&
            size_t(index) <= request.extensions.size())
            path += "." + request.extensions[size_t(index - 1)];
        if (request.overwritePrompt && Exists(path)) {
            std::unique_ptr<QMessageBox> box =
                CreateReportBox(path + " already exists.\rDo you want to replace it?",
                                kMbYesNo | kMbIconExclamation | kMbDefButton2, QApplication::activeWindow());
            box->setWindowTitle(QString::fromStdString(request.title));
            const int result = RunModal(*box);
            const bool yes = box->clickedButton() != nullptr
                                 ? ReportBoxAnswer(*box, kMbYesNo | kMbIconExclamation | kMbDefButton2) == kIdYes
                                 : result == QMessageBox::Yes;
            if (!yes)
                continue;
        }
        choice.path = path;
        choice.filterIndex = index;
        RememberFileDialogChoice(kindOf(index), QString::fromStdString(path));
        return true;
    }
}

void CQtSaveAsPrompts::ShowMessage(const std::string& text)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, kMbOk | kMbIconExclamation, QApplication::activeWindow());
    RunModal(*box);
}

std::unique_ptr<ISaveAsProgress> CQtSaveAsPrompts::CreateProgress()
{
    return std::make_unique<CQtSaveAsProgress>();
}

void InstallSaveAsPrompts()
{
    static CQtSaveAsPrompts prompts;
    g_installed = &prompts;
    SetSaveAsPrompts(&prompts);
}

void RemoveSaveAsPrompts()
{
    if (g_installed != nullptr && GetSaveAsPrompts() == g_installed)
        SetSaveAsPrompts(nullptr);
}
