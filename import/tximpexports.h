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
// This build carries no wizard yet: the create exports answer 0, and the
// host tells its user that the import wizard is not available. Tests put a
// wizard of their own in its place (SetPubImportWizardFactory).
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

// Nonzero when the open wizard consumed the message.
INGREL_EXPORT int32_t TXIMPIsDialogMessage(void* message);

// Destroy a wizard made by a create export; a 0 handle is ignored.
INGREL_EXPORT void TXQVIMPImportWizardCleanup(TXImportWizardHandle wizard);
INGREL_EXPORT void TXPVXIMPImportWizardCleanup(TXImportWizardHandle wizard);
INGREL_EXPORT void TXZEIMPImportWizardCleanup(TXImportWizardHandle wizard);

}  // extern "C"

// The application name and help path last given (empty before).
INGREL_EXPORT std::string TXIMPGetAppName();
INGREL_EXPORT std::string TXIMPGetHelpPath();

// ---------------------------------------------------------------- seam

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
    void* drop = nullptr;
    std::string sourcePath;
    bool hasSourcePath = false;
    TXImportAuxDataReader auxReader = nullptr;
};

// A wizard object the library owns from creation to clean-up.
class INGREL_EXPORT ITXImportWizard {
public:
    virtual ~ITXImportWizard();
};

// Makes the bundle-building wizard; none (or an empty factory): the
// wizard cannot be made and the export answers 0.
using TXPubImportWizardFactory = std::function<std::unique_ptr<ITXImportWizard>(const STXPubImportWizardArgs&)>;
// Installs a factory (tests put a scripted wizard there); the one before
// is answered.
INGREL_EXPORT TXPubImportWizardFactory SetPubImportWizardFactory(TXPubImportWizardFactory factory);
