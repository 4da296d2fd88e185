#include "caselib/framework/launchoptions.h"

#include "base/sdlogger.h"
#include "platform/registry/registry.h"
#include "platform/spawn/spawn.h"
#include "util/nativepath.h"
#include "util/storedpath.h"

#include <dlfcn.h>

#include <cerrno>

namespace reg = platform::registry;

namespace {

// A tool's subkey: its name, with a backslash (a key level separator) put as
// a slash, so that the tool stays one subkey of "Launch" and loads back.
std::string ToolSubkey(const std::string& name)
{
    std::string subkey = name;
    for (char& c : subkey)
        if (c == '\\')
            c = '/';
    return "\\Settings\\Launch\\" + subkey;
}

}  // namespace

std::string CaseLibraryModuleFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CaseLibraryModuleFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

CLaunchOptions::CLaunchOptions(IOptionsControllerCallback* callback)
    : COptionSettings(EOptionKind::kLaunch, callback)
{
    ResetToDefaults();
}

CLaunchOptions& CLaunchOptions::operator=(const CLaunchOptions& other)
{
    if (this != &other) {
        Tools = other.Tools;
        SetCallback(other.GetCallback());
    }
    return *this;
}

void CLaunchOptions::ResetToDefaults()
{
    Tools.clear();
    LaunchTool editor;
    editor.name = kDefaultToolName;
    editor.path = CaseLibraryModuleFolder() + kDefaultToolProgram;
    Tools.push_back(editor);
}

bool CLaunchOptions::Save(const char* location)
{
    (void)CDrxSettings::Save(location);  // the base only notes the location; the save below answers
    return SaveAndNotify(true);
}

bool CLaunchOptions::Load(const char* location)
{
    CDrxSettings::Load(location);
    Tools.clear();
    const std::optional<std::string> root = SettingsRootKeyPath();
    reg::HKEY key = nullptr;
    // Opened for reading only: a missing key means "never saved".
    if (!root || reg::OpenKey(reg::HKEY_CURRENT_USER, *root + "\\Settings\\Launch", reg::KEY_READ, &key) !=
                     reg::ERROR_SUCCESS) {
        ResetToDefaults();
        return true;
    }
    reg::UniqueKey closer(key);
    std::vector<std::string> names;
    for (uint32_t index = 0;; ++index) {
        std::string name;
        const reg::Status status = reg::EnumKey(key, index, &name);
        if (status == reg::ERROR_NO_MORE_ITEMS)
            break;
        if (status == reg::ERROR_SUCCESS)
            names.push_back(name);
    }
    for (const std::string& name : names) {
        CWindowPositions tool("\\Settings\\Launch\\" + name);
        LaunchTool record;
        tool.GetString("Path", record.path, "", kOptionTextChars);
        tool.GetString("Name", record.name, "", kOptionTextChars);
        tool.GetString("Case", record.caseText, "", kOptionTextChars);
        tool.GetBool("Shift", record.shift, false);
        tool.GetBool("Ctrl", record.ctrl, false);
        tool.GetInt("Accelerator", record.accelerator, 0);
        Tools.push_back(record);
    }
    return true;
}

bool CLaunchOptions::SaveAndNotify(bool notify)
{
    HKEY settings = OpenKey("\\Settings");
    if (!settings)
        return false;
    reg::UniqueKey closer(settings);
    SettingsBatch batch;
    char subkey[kDeleteKeyTreeChars] = "Launch";
    bool written = DeleteKeyTree(settings, subkey);
    for (const LaunchTool& record : Tools) {
        CWindowPositions tool(ToolSubkey(record.name));
        written = tool.WriteString("Path", record.path) && written;
        written = tool.WriteString("Name", record.name) && written;
        written = tool.WriteString("Case", record.caseText) && written;
        written = tool.WriteInt("Shift", record.shift ? 1 : 0) && written;
        written = tool.WriteInt("Ctrl", record.ctrl ? 1 : 0) && written;
        written = tool.WriteDword("Accelerator", static_cast<uint32_t>(record.accelerator)) && written;
    }
    if (!(written && batch.Commit())) {
        SDLOG_ERROR("The launch tools could not be stored.");
        return false;
    }
    Notify(notify);
    return true;
}

bool CLaunchOptions::Launch(const std::string& name, pid_t* pid, int* error) const
{
    const LaunchTool* found = nullptr;
    for (const LaunchTool& tool : Tools)
        if (tool.name == name)
            found = &tool;  // the later one of a name, as the store keeps it
    if (!found || found->path.empty()) {
        if (error)
            *error = ENOENT;
        return false;
    }
    std::vector<std::string> args{NativePath(StoredPath(found->path)).native()};
    if (!found->caseText.empty())
        args.push_back(found->caseText);
    spawn::Options options;
    options.searchPath = false;
    pid_t child = 0;
    const int status = spawn::Start(args, options, &child);
    if (error)
        *error = status;
    if (status != 0) {
        SDLOG_ERROR("The tool \"" + name + "\" could not be started.");
        return false;
    }
    if (pid)
        *pid = child;
    else
        spawn::ReapInBackground(child);
    return true;
}
