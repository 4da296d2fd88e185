// CIngrelHost: a host of the import library as the main program is one, for
// the library's contract tests. It loads libingrel.so with dlopen (and, when
// named, the scripted wizard module after it), finds the entry points with
// dlsym and passes callbacks of its own that write every call into calls,
// in order ("notify 24", "notify 130", "aux <path>", "validate <path>",
// "add-sources <n>", "cleanup <handle or 0>"). On 130 it cleans up as the
// host is told to (on130); add-sources keeps a copy of the sources (handed)
// and writes refusals[i] into record i.
//
// Local finds a function the library keeps to itself (its own copies), by
// its mangled name in the file's symbol table, for the checks that the
// library's process-wide state is not the host's.
//
// Threads: the test's.
#pragma once

#include "import/tximpexports.h"
#include "testsupport/ingrelscripted.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

class CIngrelHost {
public:
    // What the host does when the wizard reports 130.
    enum class EOn130 {
        kNothing,
        kCleanUp,            // forgets the handle, then cleans up (the main program's way)
        kCleanUpSameHandle,  // cleans up with the handle it still holds
    };

    explicit CIngrelHost(const std::string& library, const std::string& scriptedModule = std::string());
    ~CIngrelHost();
    CIngrelHost(const CIngrelHost&) = delete;
    CIngrelHost& operator=(const CIngrelHost&) = delete;

    bool Loaded() const { return m_library != nullptr; }
    const std::string& Error() const { return m_error; }
    void* Library() const { return m_library; }
    // An exported symbol, or none.
    void* Export(const char* name) const;
    // A local function or object of the library by its mangled name; none
    // when the file has no symbol table or no such symbol.
    void* Local(const char* mangled) const;

    // The entry points (none when the library lacks one).
    decltype(&TXIMPSetAppName) setAppName = nullptr;
    decltype(&TXIMPHelpPath) helpPath = nullptr;
    decltype(&TXIMPImportWizard) importWizard = nullptr;
    decltype(&TXPubIMPImportWizard) pubImportWizard = nullptr;
    decltype(&TXPubIMPImportWizardEx) pubImportWizardEx = nullptr;
    decltype(&TXQVIMPImportWizard) qvImportWizard = nullptr;
    decltype(&TXIMPIsDialogMessage) isDialogMessage = nullptr;
    decltype(&TXQVIMPImportWizardCleanup) cleanup = nullptr;

    // The scripted module's functions (none without it).
    IngrelScriptInstallFn scriptInstall = nullptr;
    IngrelScriptAliveFn scriptAlive = nullptr;
    IngrelScriptRunFn scriptRun = nullptr;

    // The main program's order: name, help path, then the bundle-building
    // wizard with this host's callbacks; the handle is kept in wizard. With
    // the updated transcript's GUID or name, through TXPubIMPImportWizardEx.
    TXImportWizardHandle StartPub(bool update, void* drop = nullptr, const char* sourcePath = nullptr,
                                  const char* updateGuid = nullptr, const char* updateName = nullptr);
    // Cleans up with the handle (recorded).
    void CleanUp(TXImportWizardHandle handle);

    EOn130 on130 = EOn130::kCleanUp;
    std::map<size_t, std::string> refusals;
    bool validateAnswer = true;
    int32_t auxAnswer = 1;
    int32_t addAnswer = 1;
    std::vector<std::string> calls;
    // The sources of the last add-sources call, as the wizard handed them.
    std::vector<STXImportSource> handed;
    TXImportWizardHandle wizard = 0;

    // The host made last (the aux reader's way back to its host).
    static CIngrelHost* Current();

private:
    static int32_t Notify(int32_t code, uintptr_t user);
    static int32_t AddSources(void* window, uintptr_t user, std::vector<STXImportSource>* sources);
    static bool Validate(void* window, const char* path, CTXAuxData* aux, uintptr_t user);
    static int32_t AuxReader(void* window, uintptr_t word, const char* path, const char* password,
                             CTXAuxData* aux, int32_t flag);

    std::string m_path;
    void* m_library = nullptr;
    void* m_scripted = nullptr;
    std::string m_error;
};

}  // namespace qvtest
