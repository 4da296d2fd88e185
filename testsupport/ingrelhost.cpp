/*
 * Stands in for the program around the import library, so that a test can start a wizard and read
 * back what it asked of its host. The constructor resolves the entry points, and StartPub passes
 * the static callbacks with this object's address as the user value. The callbacks find the host
 * again, log into calls and answer from fields the test can set beforehand. The host must outlive
 * the wizards it starts, because they hold its raw address. Clean-up may run inside Notify, so one
 * call can nest in another.
 */
#include "testsupport/ingrelhost.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <utility>

namespace qvtest {

namespace {

// Host callbacks find their host again through the user value.
CIngrelHost* HostOf(uintptr_t user)
{
    return reinterpret_cast<CIngrelHost*>(user);
}

CIngrelHost* g_current = nullptr;

}  // namespace

CIngrelHost* CIngrelHost::Current()
{
    return g_current;
}

CIngrelHost::CIngrelHost(const std::string& library, const std::string& scriptedModule) : m_path(library)
{
    // Set before anything can fail, so a host whose library did not load is still the current one.
    // A later host replaces it.
    g_current = this;
    // RTLD_NOW makes an unresolved symbol fail here, with its text in m_error, and not at some
    // later call. RTLD_LOCAL keeps the library's symbols out of the global scope, so they are
    // reached through this handle.
    m_library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        m_error = dlerror();
        return;
    }
    // A missing export leaves its pointer null and sets no error, so callers test the pointers
    // they need.
    setAppName = reinterpret_cast<decltype(setAppName)>(Export("TXIMPSetAppName"));
    helpPath = reinterpret_cast<decltype(helpPath)>(Export("TXIMPHelpPath"));
    importWizard = reinterpret_cast<decltype(importWizard)>(Export("TXIMPImportWizard"));
    pubImportWizard = reinterpret_cast<decltype(pubImportWizard)>(Export("TXPubIMPImportWizard"));
    pubImportWizardEx = reinterpret_cast<decltype(pubImportWizardEx)>(Export("TXPubIMPImportWizardEx"));
    qvImportWizard = reinterpret_cast<decltype(qvImportWizard)>(Export("TXQVIMPImportWizard"));
    isDialogMessage = reinterpret_cast<decltype(isDialogMessage)>(Export("TXIMPIsDialogMessage"));
    cleanup = reinterpret_cast<decltype(cleanup)>(Export("TXQVIMPImportWizardCleanup"));
    if (scriptedModule.empty())
        return;
    m_scripted = dlopen(scriptedModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Loaded still answers true after this failure, because it looks at the library alone; only
    // Error and the null script pointers show it.
    if (m_scripted == nullptr) {
        m_error = dlerror();
        return;
    }
    scriptInstall = reinterpret_cast<IngrelScriptInstallFn>(dlsym(m_scripted, "IngrelScriptInstall"));
    scriptAlive = reinterpret_cast<IngrelScriptAliveFn>(dlsym(m_scripted, "IngrelScriptAlive"));
    scriptRun = reinterpret_cast<IngrelScriptRunFn>(dlsym(m_scripted, "IngrelScriptRun"));
}

CIngrelHost::~CIngrelHost()
{
    // Destroying an older host leaves a newer one current. Destroying the current one does not
    // bring back the host before it.
    if (g_current == this)
        g_current = nullptr;
    if (m_scripted != nullptr) {
        // The library keeps the module's factory: taken back before the
        // module goes.
        if (scriptInstall != nullptr)
            scriptInstall(nullptr);
        dlclose(m_scripted);
    }
    if (m_library != nullptr) {
        // The main program keeps Qt, and with it libgomp (Qt's BLAKE2
        // library needs it), loaded for its life; this host has no Qt, so
        // they would go with the library. libgomp never frees what it
        // allocates when it starts, and once unmapped that reads as a leak.
        if (void* gomp = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(gomp);
        // RTLD_NOLOAD finds libgomp only if it is already loaded, and the RTLD_NODELETE mark
        // outlasts the dlclose of that handle, so this close can unload the library while libgomp
        // stays mapped.
        dlclose(m_library);
    }
}

void* CIngrelHost::Export(const char* name) const
{
    return m_library != nullptr ? dlsym(m_library, name) : nullptr;
}

// Combines two views of the library: dladdr on a known export gives the address it is loaded at,
// and the file's symbol table gives the symbol's offset. Loaded at 0x7f0000000000 with a symbol
// value of 0x1234, the result is 0x7f0000001234. The pointer is valid only while the library stays
// loaded.
void* CIngrelHost::Local(const char* mangled) const
{
    void* anchor = Export("TXIMPSetAppName");
    Dl_info info{};
    if (anchor == nullptr || dladdr(anchor, &info) == 0 || info.dli_fbase == nullptr)
        return nullptr;
    // Mapped, not read: a debug build's library is large.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat status {};
    void* mapped = fstat(fd, &status) == 0 && status.st_size > 0
                       ? mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    // The mapping does not depend on the descriptor, so it can be closed before the result is
    // checked, which covers the failure path too.
    close(fd);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Releases the mapping on each of the returns below. The address returned on a match points
    // into the loaded library, not into this mapping.
    struct Unmap {
        void* at;
        size_t size;
        ~Unmap() { munmap(at, size); }
    } unmap{mapped, size_t(status.st_size)};
    const std::string_view image(static_cast<const char*>(mapped), size_t(status.st_size));
    if (image.size() < sizeof(Elf64_Ehdr))
        return nullptr;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shoff + uint64_t(header.e_shnum) * sizeof(Elf64_Shdr) > image.size())
        return nullptr;
    // Copies the header out, so the table's alignment in the file does not matter.
    auto section = [&](size_t i) {
        Elf64_Shdr s;
        std::memcpy(&s, image.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
        return s;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        // SHT_SYMTAB is the full table, with local symbols; the dynamic one that dlsym uses lacks
        // them. Stripping removes it, and the search then ends in null. sh_link is the index of
        // the section holding the names.
        if (symbols.sh_type != SHT_SYMTAB || symbols.sh_link >= header.e_shnum ||
            symbols.sh_offset + symbols.sh_size > image.size())
            continue;
        const Elf64_Shdr names = section(symbols.sh_link);
        if (names.sh_offset + names.sh_size > image.size())
            continue;
        for (uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + symbols.sh_offset + at, sizeof symbol);
            // A zero value marks, among others, symbols the library only imports, which have no
            // address here.
            if (symbol.st_name >= names.sh_size || symbol.st_value == 0)
                continue;
            const char* name = image.data() + names.sh_offset + symbol.st_name;
            // The limit is what remains of the name table: with 50 bytes of names and st_name 10,
            // at most 40 are compared.
            if (std::strncmp(name, mangled, names.sh_size - symbol.st_name) == 0)
                return static_cast<char*>(info.dli_fbase) + symbol.st_value;
        }
    }
    return nullptr;
}

TXImportWizardHandle CIngrelHost::StartPub(bool update, void* drop, const char* sourcePath, const char* updateGuid,
                                           const char* updateName)
{
    const bool named = updateGuid != nullptr || updateName != nullptr;
    if (setAppName == nullptr || helpPath == nullptr || pubImportWizard == nullptr ||
        (named && pubImportWizardEx == nullptr))
        return 0;
    setAppName("Quovella Test Host");
    helpPath("/nonexistent/HELP_FOR_BUNDLES.HLP");
    const uintptr_t user = reinterpret_cast<uintptr_t>(this);
    // A notification that arrives before this call returns finds the earlier value in wizard, 0 on
    // a first start; the assignment then overwrites whatever the callback left there.
    wizard = named ? pubImportWizardEx(nullptr, &AddSources, &Notify, user, update ? 1 : 0,
                                       update ? &Validate : nullptr, 0, false, drop, sourcePath, &AuxReader,
                                       updateGuid, updateName)
                   : pubImportWizard(nullptr, &AddSources, &Notify, user, update ? 1 : 0,
                                     update ? &Validate : nullptr, 0, false, drop, sourcePath, &AuxReader);
    return wizard;
}

void CIngrelHost::CleanUp(TXImportWizardHandle handle)
{
    // Logged before the call, so a notification sent from inside the clean-up appears after this
    // entry.
    calls.push_back("cleanup " + std::string(handle != 0 ? "handle" : "0"));
    if (cleanup != nullptr)
        cleanup(handle);
}

int32_t CIngrelHost::Notify(int32_t code, uintptr_t user)
{
    CIngrelHost* host = HostOf(user);
    if (host == nullptr)
        return 1;
    host->calls.push_back("notify " + std::to_string(code));
    if (code == kTxImportNotifyDestroyed) {
        switch (host->on130) {
        case EOn130::kNothing: break;
        // The field is zeroed before the clean-up starts, so a further 130 during it passes 0 and
        // not the same handle again.
        case EOn130::kCleanUp: host->CleanUp(std::exchange(host->wizard, 0)); break;
        case EOn130::kCleanUpSameHandle: host->CleanUp(host->wizard); break;
        }
    }
    return 1;
}

int32_t CIngrelHost::AddSources(void*, uintptr_t user, std::vector<STXImportSource>* sources)
{
    CIngrelHost* host = HostOf(user);
    if (host == nullptr || sources == nullptr)
        return 0;
    host->calls.push_back("add-sources " + std::to_string(sources->size()));
    // Copied before the refusals are written, so handed keeps the statuses as the wizard sent
    // them.
    host->handed = *sources;
    // Refusals past the end are ignored: with entries for 0 and 3 and two sources, only record 0
    // changes.
    for (const auto& [index, status] : host->refusals)
        if (index < sources->size())
            (*sources)[index].strStatus = status;
    return host->addAnswer;
}

bool CIngrelHost::Validate(void*, const char* path, CTXAuxData*, uintptr_t user)
{
    CIngrelHost* host = HostOf(user);
    if (host == nullptr)
        return false;
    host->calls.push_back("validate " + std::string(path != nullptr ? path : ""));
    return host->validateAnswer;
}

int32_t CIngrelHost::AuxReader(void*, uintptr_t, const char* path, const char*, CTXAuxData*, int32_t)
{
    // The second word is not the host's user value for every caller: the
    // host finds itself another way, as the main program does.
    CIngrelHost* host = Current();
    if (host == nullptr)
        return 0;
    host->calls.push_back("aux " + std::string(path != nullptr ? path : ""));
    return host->auxAnswer;
}

}  // namespace qvtest
