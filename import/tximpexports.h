// The entry points of the import library (libingrel.so) and the callbacks
// through which its transcript import wizard talks to its host.
//
// The host names the application and the help file, creates a modeless
// wizard and, when the wizard reports that its window was destroyed
// (notification 130), gives the handle back to TXQVIMPImportWizardCleanup,
// the only way a wizard is freed. While it runs, the wizard calls back on
// the host's user-interface thread: to read a transcript's auxiliary data,
// to validate an update and, once at the end of a run, with the whole list
// of converted sources.
//
// The create exports build the wizards import/importwizard registers
// (ingrelwizards.h); tests put a wizard of their own in place of the
// bundle-building one (SetPubImportWizardFactory).
//
// Windows are opaque pointers here (the host's main window); user values
// and wizard handles are pointer-sized. Nothing throws out of an export.
// Threads: the host's user-interface thread only.
#pragma once

#include "import/ingrel_export.h"
#include "import/txisource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTXAuxData;
class IItemDataGroupDlgFn;
class QEvent;
class QObject;
class QWidget;

// An open wizard, as its creator sees it: 0 is none.
using TXImportWizardHandle = uintptr_t;

// Notification: code 24 after the wizard window was hidden, 130 after it
// was destroyed. The answer is ignored (hosts answer 1).
using TXImportNotifyCallback = int32_t (*)(int32_t code, uintptr_t user);
inline constexpr int32_t kTxImportNotifyHidden = 24;
inline constexpr int32_t kTxImportNotifyDestroyed = 130;

// Add-transcript (the plain wizard's form; no wizard of this system calls
// it): window, finished transcript, its aux data, user value, buffer for an
// error code name, annotation set or none, several sources, video file or
// none. Nonzero when added.
using TXImportAddTranscriptCallback = int32_t (*)(void* window, const char* path, const CTXAuxData* aux,
                                                  uintptr_t user, char* errorName, void* annotations,
                                                  int32_t multiple, const char* videoPath);

// Add-sources: window, user value, the run's sources (the wizard's; the
// host marks refused ones in strStatus). Nonzero on success.
using TXImportAddSourcesCallback = int32_t (*)(void* window, uintptr_t user, std::vector<STXImportSource>* sources);

// Validate (update mode): window, converted transcript, its aux data (the
// host may change it), user value. False stops the update.
using TXImportValidateCallback = bool (*)(void* window, const char* path, CTXAuxData* aux, uintptr_t user);

// Aux-data reader: window, a second word, transcript path, password, aux
// data to fill, flag for the transcript library's read. Nonzero when read.
using TXImportAuxDataReader = int32_t (*)(void* window, uintptr_t word, const char* path, const char* password,
                                          CTXAuxData* aux, int32_t flag);

extern "C" {

// Copies the application name the wizard shows in its captions.
INGREL_EXPORT void TXIMPSetAppName(const char* name);
// Copies the help file path.
INGREL_EXPORT void TXIMPHelpPath(const char* path);

// The plain wizard: it has no pages, so it always answers 0.
INGREL_EXPORT TXImportWizardHandle TXIMPImportWizard(void* parent, TXImportAddTranscriptCallback addTranscript,
                                                     TXImportNotifyCallback notify, uintptr_t user,
                                                     int32_t update, TXImportValidateCallback validate,
                                                     int32_t reserved);

// The bundle-building wizard, in update mode when update is not 0; with a
// drop handle it starts from the first file dropped, else from sourcePath
// when given. 0 when the wizard could not be made.
INGREL_EXPORT TXImportWizardHandle TXPubIMPImportWizard(void* parent, TXImportAddSourcesCallback addSources,
                                                        TXImportNotifyCallback notify, uintptr_t user,
                                                        int32_t update, TXImportValidateCallback validate,
                                                        int32_t reserved, bool flag, void* drop,
                                                        const char* sourcePath, TXImportAuxDataReader auxReader);
// The same, told the GUID and the name of the transcript an update
// replaces (either may be none): from a bundle package of several
// transcripts the wizard then takes the one of that GUID, else the one of
// that name. TXPubIMPImportWizard is this with neither.
INGREL_EXPORT TXImportWizardHandle TXPubIMPImportWizardEx(void* parent, TXImportAddSourcesCallback addSources,
                                                          TXImportNotifyCallback notify, uintptr_t user,
                                                          int32_t update, TXImportValidateCallback validate,
                                                          int32_t reserved, bool flag, void* drop,
                                                          const char* sourcePath, TXImportAuxDataReader auxReader,
                                                          const char* updateGuid, const char* updateName);

// The case-edition wizard: dataGroupFn is the address of the host's shared
// pointer (the wizard keeps a reference of its own); nameProvider may be
// none; guid and name are those of the transcript being updated.
INGREL_EXPORT TXImportWizardHandle TXQVIMPImportWizard(void* parent, TXImportAddSourcesCallback addSources,
                                                       TXImportNotifyCallback notify, uintptr_t user,
                                                       const std::shared_ptr<IItemDataGroupDlgFn>* dataGroupFn,
                                                       void* nameProvider, int32_t pageArg1, int32_t pageArg2,
                                                       int32_t update, TXImportValidateCallback validate,
                                                       int32_t reserved, bool flag, void* drop,
                                                       const char* sourcePath, const char* guid, const char* name);

// A message the host's loop offers the wizard: the object that is to
// receive it and the event.
struct STXIMPMessage {
    QObject* receiver = nullptr;
    QEvent* event = nullptr;
};

// Nonzero when the message was a key event of an open wizard's window and
// the wizard's key rules consumed it.
INGREL_EXPORT int32_t TXIMPIsDialogMessage(STXIMPMessage* message);

// Destroy a wizard made by a create export; a 0 handle is ignored.
INGREL_EXPORT void TXQVIMPImportWizardCleanup(TXImportWizardHandle wizard);
INGREL_EXPORT void TXPVXIMPImportWizardCleanup(TXImportWizardHandle wizard);
INGREL_EXPORT void TXZEIMPImportWizardCleanup(TXImportWizardHandle wizard);

}  // extern "C"

// The help of the library's windows: the owner is not used. A ".hlp" found
// in the path (any case) becomes ".chm" in the caller's text, which then
// ends there. Command 1 shows context topic data, 3 and 11 the contents;
// another command shows nothing. The topic form shows "<path>::<topic>".
INGREL_EXPORT void DrxWinHelp(void* window, char* helpFile, uint32_t command, uintptr_t data);
INGREL_EXPORT void DrxWinHelp(void* window, char* helpFile, const char* topic);

// The application name and help path last given (empty before).
INGREL_EXPORT std::string TXIMPGetAppName();
INGREL_EXPORT std::string TXIMPGetHelpPath();

// ---------------------------------------------------------------- seam

// A drop handle is a null-terminated array of UTF-8 paths; the exports copy
// it into dropFiles, so the host may free it once the export returns.

// What TXIMPImportWizard was given.
struct STXIMPImportWizardArgs {
    void* parent = nullptr;
    TXImportAddTranscriptCallback addTranscript = nullptr;
    TXImportNotifyCallback notify = nullptr;
    uintptr_t user = 0;
    int32_t update = 0;
    TXImportValidateCallback validate = nullptr;
    int32_t reserved = 0;

    int32_t Mode() const { return update != 0 ? 2 : 1; }
};

// What TXPubIMPImportWizard was given.
struct STXPubImportWizardArgs {
    void* parent = nullptr;
    TXImportAddSourcesCallback addSources = nullptr;
    TXImportNotifyCallback notify = nullptr;
    uintptr_t user = 0;
    int32_t update = 0;
    TXImportValidateCallback validate = nullptr;
    int32_t reserved = 0;
    bool flag = false;
    void* drop = nullptr;                // as the host gave it; valid during the factory call only
    std::vector<std::string> dropFiles;  // its copy
    std::string sourcePath;              // only without a drop handle
    bool hasSourcePath = false;
    TXImportAuxDataReader auxReader = nullptr;
    std::string updateGuid;  // TXPubIMPImportWizardEx's; empty otherwise
    std::string updateName;

    int32_t Mode() const { return update != 0 ? 2 : 1; }
};

// What TXQVIMPImportWizard was given.
struct STXQVImportWizardArgs {
    void* parent = nullptr;
    TXImportAddSourcesCallback addSources = nullptr;
    TXImportNotifyCallback notify = nullptr;
    uintptr_t user = 0;
    std::shared_ptr<IItemDataGroupDlgFn> dataGroupFn;  // the wizard's own reference; may be empty
    void* nameProvider = nullptr;
    int32_t pageArg1 = 0;
    int32_t pageArg2 = 0;
    int32_t update = 0;
    TXImportValidateCallback validate = nullptr;
    int32_t reserved = 0;
    bool flag = false;
    void* drop = nullptr;
    std::vector<std::string> dropFiles;
    std::string sourcePath;
    bool hasSourcePath = false;
    std::string updateGuid;
    std::string updateName;

    int32_t Mode() const { return update != 0 ? 2 : 1; }
};

// A wizard object the library owns from creation to clean-up. The exports
// make it, then call Create, which shows its window (false: it could not,
// and the export destroys it again). Its destructor destroys a window that
// still exists.
class INGREL_EXPORT ITXImportWizard {
public:
    virtual ~ITXImportWizard();

    virtual bool Create();
    // The wizard's window while it exists, else none.
    virtual QWidget* GetWindow() const;
    // The frame's key rules for an event bound for receiver (the window or
    // one of its children); true when consumed.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);
};

// Makes the bundle-building wizard in place of the real one (tests put a
// scripted wizard here); an empty factory means the real wizard. A factory
// that answers none: the wizard cannot be made and the export answers 0.
using TXPubImportWizardFactory = std::function<std::unique_ptr<ITXImportWizard>(const STXPubImportWizardArgs&)>;
// Installs a factory; the one before is answered.
INGREL_EXPORT TXPubImportWizardFactory SetPubImportWizardFactory(TXPubImportWizardFactory factory);
