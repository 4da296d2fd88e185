#include "import/tximpexports.h"

#include "base/sdlogger.h"

#include <new>
#include <string>

namespace {

struct SModule {
    std::string appName;
    std::string helpPath;
    TXPubImportWizardFactory pubFactory;
};

SModule& Module()
{
    static SModule module;
    return module;
}

void Destroy(TXImportWizardHandle wizard)
{
    if (wizard == 0)
        return;
    delete reinterpret_cast<ITXImportWizard*>(wizard);
}

}  // namespace

ITXImportWizard::~ITXImportWizard() = default;

extern "C" {

void TXIMPSetAppName(const char* name)
{
    Module().appName = name != nullptr ? name : "";
}

void TXIMPHelpPath(const char* path)
{
    Module().helpPath = path != nullptr ? path : "";
}

TXImportWizardHandle TXIMPImportWizard(void*, TXImportAddTranscriptCallback, TXImportNotifyCallback, uintptr_t,
                                       int32_t, TXImportValidateCallback, int32_t)
{
    return 0;
}

TXImportWizardHandle TXPubIMPImportWizard(void* parent, TXImportAddSourcesCallback addSources,
                                          TXImportNotifyCallback notify, uintptr_t user, int32_t update,
                                          TXImportValidateCallback validate, int32_t reserved, bool flag, void* drop,
                                          const char* sourcePath, TXImportAuxDataReader auxReader)
{
    const TXPubImportWizardFactory& factory = Module().pubFactory;
    if (!factory) {
        SDLogPPInfo("TXPubIMPImportWizard: this build carries no import wizard");
        return 0;
    }
    STXPubImportWizardArgs args;
    args.parent = parent;
    args.addSources = addSources;
    args.notify = notify;
    args.user = user;
    args.update = update;
    args.validate = validate;
    args.reserved = reserved;
    args.flag = flag;
    args.drop = drop;
    // A drop handle wins over a path.
    if (drop == nullptr && sourcePath != nullptr) {
        args.sourcePath = sourcePath;
        args.hasSourcePath = true;
    }
    args.auxReader = auxReader;
    try {
        std::unique_ptr<ITXImportWizard> wizard = factory(args);
        return reinterpret_cast<TXImportWizardHandle>(wizard.release());
    } catch (const std::bad_alloc&) {
        SDLogPPError("TXPubIMPImportWizard: XERR_OUTOFMEMORY");
    } catch (...) {
        SDLogPPError("TXPubIMPImportWizard: the wizard could not be made");
    }
    return 0;
}

int32_t TXIMPIsDialogMessage(void*)
{
    return 0;
}

void TXQVIMPImportWizardCleanup(TXImportWizardHandle wizard)
{
    Destroy(wizard);
}

void TXPVXIMPImportWizardCleanup(TXImportWizardHandle wizard)
{
    Destroy(wizard);
}

void TXZEIMPImportWizardCleanup(TXImportWizardHandle wizard)
{
    Destroy(wizard);
}

}  // extern "C"

std::string TXIMPGetAppName()
{
    return Module().appName;
}

std::string TXIMPGetHelpPath()
{
    return Module().helpPath;
}

TXPubImportWizardFactory SetPubImportWizardFactory(TXPubImportWizardFactory factory)
{
    TXPubImportWizardFactory before = std::move(Module().pubFactory);
    Module().pubFactory = std::move(factory);
    return before;
}
