// CPubTxImportWiz: the import wizard the bundle-building program opens. The
// case edition's wizard with its settings under the bundle builder's root,
// Sanction databases accepted, no data groups or name lists, a warning that
// passwords are removed, auxiliary data read through the host, and an empty
// company theme for the transcripts it writes.
//
// The theme manager is the module's: made (multi-theme) at construction and
// destroyed, saved, at destruction; one such wizard at a time.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/qvtxwiz.h"
#include "transcript/themes/themesd.h"

#include <memory>

inline constexpr const char* kPubImportSettingsRoot = "SOFTWARE\\Quovella\\Harl Rariduvuv";
inline constexpr const char* kPubPasswordsRemoved =
    "Password-protected transcripts are not permitted in a bundle. Passwords will be removed.";

inline constexpr const char* kPubImportFileFilter =
    "Quovella Evidence Format (*.qef)|*.qef|Parvex Files (*.exe;*.ptx)|*.exe;*.ptx|"
    "Rariduvuv Bundle (Bundle.xml)|Bundle.xml|PTZ Files (*.ptz)|*.ptz|"
    "Portable Transcript Format (*.ptf)|*.ptf|"
    "ASCII Transcripts (*.txt;*.asc;*.pr?;*.v*)|*.txt;*.asc;*.pr?;*.v*|XML Transcripts (*.xml)|*.xml|"
    "Summation (*.trn)|*.trn|Timaro (*.pts)|*.pts|Sanction MDB Files (*.mdb)|*.mdb|All Files (*.*)|*.*||";

// The bundle builder offers no data groups (CNoItemDataGroupDlgFn).
class CPubTxImportWiz : public CQVTxImportWiz {
    Q_OBJECT
public:
    CPubTxImportWiz(QWidget* owner, WizardNotifyCallback notify, IPersonNameProvider* nameProvider,
                    int32_t pageArg1, int32_t pageArg2, uintptr_t user, int32_t mode, int32_t reserved,
                    bool reservedFlag);
    ~CPubTxImportWiz() override;

    int32_t DetectSourceKind(const std::string& path) override;
    std::string GetFileFilter() override { return kPubImportFileFilter; }
    void NotifyPasswordsRemoved() override;
    bool ReadAuxData(const std::string& path, const std::string& password, CTXAuxData& aux, int32_t flag) override;
    bool BuildPages() override;

private:
    // The company theme made at construction (the manager names it only).
    std::unique_ptr<CThemeSD> m_noTheme;
};
