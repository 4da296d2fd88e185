/*
 * Gives a host C-callable functions that create import wizards, offer them messages, free them,
 * and show help. Each create export packs its arguments into a struct and passes it to MakeWizard,
 * which registers the new object with CIngrelApp and returns its address as the handle. The
 * clean-up exports all lead to Destroy, which deletes a wizard only while CIngrelApp still lists
 * it, so that list decides who frees. Code that reaches for CIngrelApp::Get first asks HasEnded,
 * and once that is true the exports answer 0, an empty string or nothing.
 */
#include "import/tximpexports.h"

#include "import/ingrelapp.h"
#include "import/ingrelwizards.h"

#include "base/sdlogger.h"
#include "base/lascii.h"
#include "adapters/help/help.h"
#include "util/xerr.h"

#include <QApplication>
#include <QThread>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace {

struct SModule {
    TXPubImportWizardFactory pubFactory;
};

// A function-local static is built on first use, so the factory can be set even from another
// file's static initialiser.
SModule& Module()
{
    static SModule module;
    return module;
}

// The real wizards are widgets: without the host's QApplication, or off
// its thread, none can be made.
bool CanShowWindows()
{
    // With no application, or one that is only a QCoreApplication, the cast gives null and the
    // test stops before app->thread() is evaluated.
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) != nullptr && QThread::currentThread() == app->thread();
}

// Reads drop as an array of C strings that must end with a null pointer, as no count is passed.
// {"/x/a.txt", "/x/b.txt", nullptr} gives two strings; a null drop, or an array that starts with
// the null pointer, gives an empty list.
std::vector<std::string> CopyDropHandle(const void* drop)
{
    std::vector<std::string> files;
    if (drop == nullptr)
        return files;
    for (const char* const* name = static_cast<const char* const*>(drop); *name != nullptr; ++name)
        files.emplace_back(*name);
    return files;
}

// The creation pattern of every create export: make the object, register
// it, create its window; a wizard that cannot create its window is
// destroyed again.
template <class Args, class Factory>
TXImportWizardHandle MakeWizard(const char* what, const Factory& factory, const Args& args, bool real)
{
    // An empty factory is an ordinary outcome, so it is tested before the window check and logged
    // as information, not as an error.
    if (!factory) {
        SDLogPPInfoF("%s: this build carries no such wizard", what);
        return 0;
    }
    // real is false for a factory put in place through SetPubImportWizardFactory, which lets such
    // a wizard be made without a QApplication.
    if (real && !CanShowWindows()) {
        SDLogPPErrorF("%s: no application window system on this thread", what);
        return 0;
    }
    CIngrelApp& app = CIngrelApp::Get();
    std::unique_ptr<ITXImportWizard> wizard;
    try {
        wizard = factory(args);
    } catch (const std::bad_alloc&) {
        XErrReport("XERR_OUTOFMEMORY");
        return 0;
    } catch (...) {
        SDLogPPErrorF("%s: the wizard could not be made", what);
        return 0;
    }
    if (!wizard)
        return 0;
    ITXImportWizard* made = wizard.get();
    // The list gets a plain pointer while the unique_ptr still owns the object. Registering before
    // Create lets a clean-up that arrives while Create runs find the wizard.
    app.AddWizard(made);
    bool created = false;
    // An exception leaves created false, so a throwing Create and one that answers false share the
    // rollback below.
    try {
        created = made->Create();
    } catch (const std::bad_alloc&) {
        XErrReport("XERR_OUTOFMEMORY");
    } catch (...) {
        SDLogPPErrorF("%s: the wizard window could not be made", what);
    }
    if (!created) {
        // TakeWizard tells who owns the object now. True means it was still listed and is deleted
        // here; false means a clean-up took it off and deleted it, so the pointer is let go to
        // avoid a second delete.
        if (app.TakeWizard(made))
            wizard.reset();
        else
            (void)wizard.release();  // freed from inside Create already
        return 0;
    }
    // Ownership passes to the host here; the handle must come back through a clean-up export to be
    // freed.
    return reinterpret_cast<TXImportWizardHandle>(wizard.release());
}

// A zero handle is ignored, so the result of a failed create can be passed in unchecked. Any other
// handle is only looked up by address until the list confirms it, so a second clean-up of the same
// wizard ends in a warning.
void Destroy(TXImportWizardHandle handle)
{
    if (handle == 0 || CIngrelApp::HasEnded())
        return;
    auto* wizard = reinterpret_cast<ITXImportWizard*>(handle);
    // Off the list first: a clean-up from the notification its window
    // sends while it goes finds nothing to free.
    if (!CIngrelApp::Get().TakeWizard(wizard)) {
        SDLogPPWarn("TXQVIMPImportWizardCleanup: not a wizard of this library, or freed already");
        return;
    }
    delete wizard;
}

// The first ".hlp" (any case) becomes ".chm", and the text ends there.
void ChangeHelpExtension(char* path)
{
    if (path == nullptr)
        return;
    const std::string_view text(path);
    // Writing the bound as at + 4 keeps the unsigned arithmetic from wrapping: for a text of three
    // characters the loop never runs, where size() - 4 would be huge.
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        if (QVFC::AsciiEqualNoCase(text.substr(at, 4), ".hlp")) {
            // Five bytes include the terminator, which cuts off whatever followed: "/h/x.HLP>main"
            // becomes "/h/x.chm". The write stays inside the buffer, because the match is always
            // followed by at least the old terminator.
            std::memcpy(path + at, ".chm", 5);
            return;
        }
    }
}

}  // namespace

ITXImportWizard::~ITXImportWizard() = default;

// Succeeds by default, so a wizard type that overrides nothing but its destructor is still handed
// out by MakeWizard.
bool ITXImportWizard::Create()
{
    return true;
}

QWidget* ITXImportWizard::GetWindow() const
{
    return nullptr;
}

bool ITXImportWizard::PreTranslateMessage(QObject*, QEvent*)
{
    return false;
}

extern "C" {

void TXIMPSetAppName(const char* name)
{
    if (CIngrelApp::HasEnded())
        return;
    // Nothing may be thrown across the C boundary into the host, so a failure is logged and goes
    // no further.
    try {
        CIngrelApp::Get().SetAppName(name != nullptr ? name : "");
    } catch (...) {
        SDLogPPError("TXIMPSetAppName: XERR_OUTOFMEMORY");
    }
}

void TXIMPHelpPath(const char* path)
{
    if (CIngrelApp::HasEnded())
        return;
    try {
        CIngrelApp::Get().SetHelpPath(path != nullptr ? path : "");
    } catch (...) {
        SDLogPPError("TXIMPHelpPath: XERR_OUTOFMEMORY");
    }
}

// Answers 0 on every path, yet the arguments still go through MakeWizard, so the factory, the
// window check and their log lines take effect.
TXImportWizardHandle TXIMPImportWizard(void* parent, TXImportAddTranscriptCallback addTranscript,
                                       TXImportNotifyCallback notify, uintptr_t user, int32_t update,
                                       TXImportValidateCallback validate, int32_t reserved)
{
    if (CIngrelApp::HasEnded())
        return 0;
    try {
        STXIMPImportWizardArgs args;
        args.parent = parent;
        args.addTranscript = addTranscript;
        args.notify = notify;
        args.user = user;
        args.update = update;
        args.validate = validate;
        args.reserved = reserved;
        // The plain wizard has no pages: its creation fails. Should one
        // ever succeed, it is not handed out either.
        const TXImportWizardHandle made =
            MakeWizard("TXIMPImportWizard", IngrelWizards().plain, args, true);
        // Does nothing in the usual case, where made is 0.
        Destroy(made);
    } catch (...) {
        SDLogPPError("TXIMPImportWizard: the wizard could not be made");
    }
    return 0;
}

TXImportWizardHandle TXPubIMPImportWizard(void* parent, TXImportAddSourcesCallback addSources,
                                          TXImportNotifyCallback notify, uintptr_t user, int32_t update,
                                          TXImportValidateCallback validate, int32_t reserved, bool flag, void* drop,
                                          const char* sourcePath, TXImportAuxDataReader auxReader)
{
    // The two nulls are the update GUID and name, which the longer form stores as empty strings.
    return TXPubIMPImportWizardEx(parent, addSources, notify, user, update, validate, reserved, flag, drop,
                                  sourcePath, auxReader, nullptr, nullptr);
}

TXImportWizardHandle TXPubIMPImportWizardEx(void* parent, TXImportAddSourcesCallback addSources,
                                            TXImportNotifyCallback notify, uintptr_t user, int32_t update,
                                            TXImportValidateCallback validate, int32_t reserved, bool flag,
                                            void* drop, const char* sourcePath, TXImportAuxDataReader auxReader,
                                            const char* updateGuid, const char* updateName)
{
    if (CIngrelApp::HasEnded())
        return 0;
    try {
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
        // The strings are copied because args.drop keeps only the host's pointer, which may not
        // outlive this call.
        args.dropFiles = CopyDropHandle(drop);
        // A drop handle wins over a path.
        if (drop == nullptr && sourcePath != nullptr) {
            args.sourcePath = sourcePath;
            args.hasSourcePath = true;
        }
        args.auxReader = auxReader;
        args.updateGuid = updateGuid != nullptr ? updateGuid : "";
        args.updateName = updateName != nullptr ? updateName : "";
        // A factory that was put in place goes before the built-in one. This is a reference to the
        // stored object, so the factory must not be replaced while it is running.
        const TXPubImportWizardFactory& scripted = Module().pubFactory;
        if (scripted)
            return MakeWizard("TXPubIMPImportWizard", scripted, args, false);
        return MakeWizard("TXPubIMPImportWizard", IngrelWizards().pub, args, true);
    } catch (...) {
        SDLogPPError("TXPubIMPImportWizard: the wizard could not be made");
    }
    return 0;
}

TXImportWizardHandle TXQVIMPImportWizard(void* parent, TXImportAddSourcesCallback addSources,
                                         TXImportNotifyCallback notify, uintptr_t user,
                                         const std::shared_ptr<IItemDataGroupDlgFn>* dataGroupFn, void* nameProvider,
                                         int32_t pageArg1, int32_t pageArg2, int32_t update,
                                         TXImportValidateCallback validate, int32_t reserved, bool flag, void* drop,
                                         const char* sourcePath, const char* guid, const char* name)
{
    if (CIngrelApp::HasEnded())
        return 0;
    try {
        STXQVImportWizardArgs args;
        args.parent = parent;
        args.addSources = addSources;
        args.notify = notify;
        args.user = user;
        // The host passes a pointer to its shared_ptr. Copying it shares ownership, so the host
        // may drop its own reference afterwards; a null pointer leaves the member at its default.
        if (dataGroupFn != nullptr)
            args.dataGroupFn = *dataGroupFn;
        args.nameProvider = nameProvider;
        args.pageArg1 = pageArg1;
        args.pageArg2 = pageArg2;
        args.update = update;
        args.validate = validate;
        args.reserved = reserved;
        args.flag = flag;
        args.drop = drop;
        args.dropFiles = CopyDropHandle(drop);
        if (drop == nullptr && sourcePath != nullptr) {
            args.sourcePath = sourcePath;
            args.hasSourcePath = true;
        }
        args.updateGuid = guid != nullptr ? guid : "";
        args.updateName = name != nullptr ? name : "";
        return MakeWizard("TXQVIMPImportWizard", IngrelWizards().qv, args, true);
    } catch (...) {
        SDLogPPError("TXQVIMPImportWizard: the wizard could not be made");
    }
    return 0;
}

// Answers 1 only when PreTranslateMessage reports the message as handled. A null message, an
// application not running and an exception all count as not handled.
int32_t TXIMPIsDialogMessage(STXIMPMessage* message)
{
    if (message == nullptr || CIngrelApp::HasEnded() || !CIngrelApp::IsRunning())
        return 0;
    try {
        return CIngrelApp::Get().PreTranslateMessage(message->receiver, message->event) ? 1 : 0;
    } catch (...) {
        SDLogPPError("TXIMPIsDialogMessage: the message could not be handled");
    }
    return 0;
}

// This and the next two exports do the same work, so a handle from any create export can be freed
// through any of them.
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

// The extension is changed in the caller's own buffer, which must therefore be writable. That
// happens before the command is looked at, so even a command that shows nothing leaves the path
// changed.
void DrxWinHelp(void*, char* helpFile, uint32_t command, uintptr_t data)
{
    if (helpFile == nullptr)
        return;
    try {
        ChangeHelpExtension(helpFile);
        // Only command 1 uses data, as the context number; 3 and 11 both open the table of
        // contents.
        switch (command) {
        // the export answers nothing: a page that does not show has no one to tell
        case 1: (void)platform::help::HtmlHelp(nullptr, helpFile, platform::help::HH_HELP_CONTEXT, data); break;
        case 3:
        // the export answers nothing: a page that does not show has no one to tell
        case 11: (void)platform::help::HtmlHelp(nullptr, helpFile, platform::help::HH_DISPLAY_TOC, 0); break;
        default: break;
        }
    } catch (...) {
        SDLogPPError("DrxWinHelp: the help could not be shown");
    }
}

// Joins file and topic with "::", so "/h/x.hlp" and "a.htm" ask for "/h/x.chm::a.htm". A null
// topic leaves the part after "::" empty.
void DrxWinHelp(void*, char* helpFile, const char* topic)
{
    if (helpFile == nullptr)
        return;
    try {
        ChangeHelpExtension(helpFile);
        // the export answers nothing: a page that does not show has no one to tell
        (void)platform::help::HtmlHelpTopic(std::string(helpFile) + "::" + (topic != nullptr ? topic : ""));
    } catch (...) {
        SDLogPPError("DrxWinHelp: the help could not be shown");
    }
}

std::string TXIMPGetAppName()
{
    return CIngrelApp::HasEnded() ? std::string() : CIngrelApp::Get().GetAppName();
}

std::string TXIMPGetHelpPath()
{
    return CIngrelApp::HasEnded() ? std::string() : CIngrelApp::Get().GetHelpPath();
}

// Hands back the previous factory so that a caller can restore it later. An empty one switches
// TXPubIMPImportWizardEx back to the built-in factory; wizards already made are not touched.
TXPubImportWizardFactory SetPubImportWizardFactory(TXPubImportWizardFactory factory)
{
    TXPubImportWizardFactory before = std::move(Module().pubFactory);
    Module().pubFactory = std::move(factory);
    return before;
}
