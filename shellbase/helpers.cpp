/*
 * Shows the help and supplies strings and folders to the windows, around two file-wide values: the
 * help path and the string source. Neither has to be set: an empty path falls back to the default
 * file, and without a source a string lookup answers nothing. A topic becomes a help command in
 * ShowHelpTopic and runs through ShowHelpFile, whose failures end in ShowError.
 */
#include "shellbase/helpers.h"

#include "adapters/help/help.h"
#include "adapters/ui/modal.h"
#include "adapters/ui/window.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/process.h"
#include "util/ui/qttext.h"
#include "util/xfilesys.h"

#include <QComboBox>
#include <QMessageBox>

#include <sys/stat.h>

namespace {

std::string g_helpFile;
StringResourceSource g_strings;

int ShowError(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), ToQString(text), QMessageBox::Ok);
    const int answer = RunModal(box);
    // Ok becomes 1 and any other answer passes through. ShowHelpFile returns this value, so a
    // non-zero result alone does not tell that the help was shown.
    return answer == QMessageBox::Ok ? 1 : answer;
}

bool Exists(const std::string& storedPath)
{
    struct stat st;
    return !storedPath.empty() && pathfs::Stat(StoredPath(storedPath), &st) == 0;
}

}  // namespace

std::string GetHelpFilePath()
{
    return g_helpFile.empty() ? GetProgramFolder() + "/HELP_FOR_BUNDLES.CHM" : g_helpFile;
}

void SetHelpFilePath(const std::string& path)
{
    g_helpFile = path;
}

intptr_t ShowHelpFile(const std::string& helpFile, uint32_t command, uintptr_t data)
{
    // The help is a folder of pages named by the file, or the file itself.
    if (!Exists(helpFile) && platform::help::ResolveHelpFolder(helpFile).empty()) {
        // What is missing is the folder of pages the path names.
        const size_t dot = helpFile.rfind('.');
        // A dot counts as the extension's only after the last slash: "/a/help.chm" gives
        // "/a/help", while "/a.b/help" stays whole.
        const size_t slash = helpFile.rfind('/');
        const std::string folder =
            dot != std::string::npos && (slash == std::string::npos || dot > slash) ? helpFile.substr(0, dot) : helpFile;
        return ShowError("Failed to locate help file " + helpFile + "\nThe help is not installed: there is no folder " +
                         folder + " of help pages.");
    }
    const intptr_t result = platform::help::HtmlHelp(nullptr, helpFile, command, data);
    if (result == 0) {
        // Said in the user's terms: what is missing, and what to do. The
        // help call's command and data mean nothing to a reader.
        const std::string folder = platform::help::ResolveHelpFolder(helpFile);
        // Looking the page up again separates two causes: no page for the topic, or a page that
        // was found but not shown.
        const std::string page = folder.empty() ? std::string() : platform::help::TopicPage(folder, command, data);
        if (page.empty())
            return ShowError("Failed to display help!\nThe help in " + (folder.empty() ? helpFile : folder) +
                             " has no page for this topic.");
        return ShowError("Failed to display help!\nNo web browser could be started to show the help page " + page +
                         ". Install a web browser, or open the page with one.");
    }
    return result;
}

intptr_t ShowHelpTopic(uint32_t topic)
{
    if (topic == 1)
        return ShowHelpFile(GetHelpFilePath(), platform::help::HH_DISPLAY_TOC, 0);
    return ShowHelpFile(GetHelpFilePath(), platform::help::HH_HELP_CONTEXT, topic);
}

StringResourceSource SetStringResourceSource(StringResourceSource source)
{
    // The old source goes back to the caller, who can install it again later.
    StringResourceSource old = std::move(g_strings);
    g_strings = std::move(source);
    return old;
}

std::optional<std::string> LoadStringResource(uint32_t id)
{
    return g_strings ? g_strings(id) : std::nullopt;
}

int AddStringResourceToCombo(QWidget* dialog, int comboId, uint32_t stringId)
{
    // qobject_cast answers null for a null pointer and for a widget of another class, so one test
    // below covers both.
    auto* combo = qobject_cast<QComboBox*>(FindChildById(dialog, comboId));
    const std::optional<std::string> text = LoadStringResource(stringId);
    if (!combo || !text)
        return -1;
    combo->addItem(ToQString(*text));
    // An empty string is still added and answers 0, which is why failure needs -1. The length
    // counts the bytes of the stored string.
    return int(text->size());
}

std::string GetSharedDocumentsFolder()
{
    if (!GetCommonFolders().initialised)
        InitCommonFolders();
    return GetCommonFolders().sharedDocuments;
}
