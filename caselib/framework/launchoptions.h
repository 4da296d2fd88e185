// The external tools the host offers to launch: an ordered list kept below
// "\Settings\Launch", one subkey per tool (named by the tool's name) with
// the values Path, Name, Case, Shift, Ctrl and Accelerator.
//
// A save rewrites the whole "Launch" subtree, so a removed tool's subkey
// goes; two tools of one name share a subkey (the later one's values win).
// A tool starts with an argument vector (its program, then its case text
// when it has one), never through a shell, and only a tool the list names.
//
// Failures: a save is one settings batch, stored whole or not at all (false,
// logged, no notification). Threads: the user-interface thread.
#pragma once

#include "caselib/framework/optionfields.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class CLaunchOptions : public COptionSettings {
public:
    struct LaunchTool {
        std::string name;
        std::string path;
        std::string caseText;
        int32_t accelerator = 0;
        bool ctrl = false;
        bool shift = false;
        bool operator==(const LaunchTool&) const = default;
    };

    static constexpr const char* kDefaultToolName = "Harl Quovella Script Editor";
    static constexpr const char* kDefaultToolProgram = "qvScriptEditor.exe";

    explicit CLaunchOptions(IOptionsControllerCallback* callback = nullptr);
    CLaunchOptions(const CLaunchOptions&) = default;
    // The list and the callback.
    CLaunchOptions& operator=(const CLaunchOptions& other);

    // The notifying save with notification.
    [[nodiscard]] bool Save(const char* location = nullptr) override;
    // Empties the list and reads every tool subkey; a missing "Launch" key
    // gives the default list, an empty one an empty list.
    bool Load(const char* location = nullptr) override;
    std::string GetKeyName() const override { return "\\Settings\\Launch"; }
    [[nodiscard]] bool SaveAndNotify(bool notify);
    // The one default tool: the script editor beside the case library.
    void ResetToDefaults();

    // Starts the listed tool of that name; false when the list has none or it
    // cannot be started (errno-style reason in *error when given).
    bool Launch(const std::string& name, pid_t* pid = nullptr, int* error = nullptr) const;

    std::vector<LaunchTool> Tools;
};

// The folder of the case library's own module file, with a trailing "/".
std::string CaseLibraryModuleFolder();
