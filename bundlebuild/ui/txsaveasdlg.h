// CTranscriptSaveAsDlg: the save-file dialog of a transcript in another
// format, with the eight formats as file types and, below the file
// controls, the options panel of the plain-text format (style presets and
// layout options, CSaveTXAsSettings). The panel loads the options when it
// opens and stores them when the dialog ends, after OK or Cancel alike; the
// plain-text export reads them afterwards. The panel's controls are
// editable only for the plain-text type with the "Custom..." preset.
//
// CExportProgressDlg: the small progress window of an export, with a Cancel
// button that only sets the cancel flag; UpdateExportProgress is the
// exporters' progress step over it.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/savetxas.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The file types by type number (1 to 8; 0 has no word and no extension).
struct STxSaveType {
    const char* titleWord;  // in "Save As %s"
    const char* filter;     // the type list's entry
    const char* pattern;
    const char* extension;
};
const STxSaveType& TxSaveType(int32_t type);
inline constexpr int32_t kTxSaveTypeCount = 8;
inline constexpr int32_t kTxSaveTypeText = 2;

class CTranscriptSaveAsDlg : public QFileDialog {
public:
    // Control ids of the options panel.
    enum : int {
        kPresetCaptionId = 6892, kPresetId = 6826,
        kDoubleSpaceId = 6841,
        kMarginCaptionId = 6894, kMarginId = 6835,
        kPageBreakId = 6831,
        kLeaderCaptionId = 6895, kLeaderId = 6838,
        kTimestampsId = 6842, kTimestampSideId = 6837,
        kForceNumsId = 6862, kHdrFtrId = 6863,
        kZeroPadId = 6796, kDigitsCaptionId = 6832, kDigitsId = 6839,
        kPlacementCaptionId = 6893, kPlacementId = 6792,
        kPageNumberGroupId = 6830, kContentGroupId = 6833,
    };

    // type: 0 to 8, the initial file type; defaultName: the file name
    // offered (a bare name opens in the folder this type was last saved
    // in, util/dialogfolders.h).
    CTranscriptSaveAsDlg(int32_t type, const std::string& defaultName, QWidget* parent);
    ~CTranscriptSaveAsDlg() override;

    // Runs the dialog through the modal hook: 1 (OK, with a path) or 2.
    // The panel's values are stored whichever way it ends.
    int DoModal();

    // After DoModal: the chosen path and type (the type list's entry).
    std::string GetPathName() const { return m_path; }
    int32_t GetFormat() const { return m_type; }
    const std::string& GetTitleText() const { return m_title; }

    // "entry|pattern|...|" of the eight types, ended by an extra "|".
    static std::string FilterText();
    // The kind of file whose folder the dialog opens in and remembers: the
    // type's extension.
    static std::string Kind(int32_t type);

    void LoadOptions();
    void SaveOptions();
    // Shows the chosen preset's values (the stored ones for "Custom...")
    // and enables the controls as the preset and the type allow.
    void ApplyStylePreset(bool plainText);

    // The panel's controls (tests drive them).
    QComboBox* PresetList() const { return m_preset; }
    QWidget* Control(int id) const;

private:
    void BuildPanel();
    void OnTypeChanged(int index);
    bool PlainTextChosen() const;
    void EnableDependents();
    void StorePanel();

    int32_t m_type;
    std::string m_path;
    std::string m_title;
    QWidget* m_panel = nullptr;
    QLabel* m_presetCaption = nullptr;
    QComboBox* m_preset = nullptr;
    QCheckBox* m_doubleSpace = nullptr;
    QComboBox* m_margin = nullptr;
    QCheckBox* m_pageBreak = nullptr;
    QComboBox* m_leader = nullptr;
    QCheckBox* m_timestamps = nullptr;
    QComboBox* m_timestampSide = nullptr;
    QCheckBox* m_forceNums = nullptr;
    QCheckBox* m_hdrFtr = nullptr;
    QCheckBox* m_zeroPad = nullptr;
    QLabel* m_digitsCaption = nullptr;
    QComboBox* m_digits = nullptr;
    QComboBox* m_placement = nullptr;
    bool m_editable = false;
    bool m_stored = false;
    CSaveTXAsSettings m_settings;
};

class CExportProgressDlg : public QDialog {
public:
    enum : int { kTextId = 1004, kBarId = 1003, kCancelId = 2 };

    explicit CExportProgressDlg(QWidget* parent);
    ~CExportProgressDlg() override;

    // Centres the window and sets the bar's range to 0 ... 100.
    void OnInitDialog();
    // Sets the cancel flag; the window stays open.
    void OnCancel();
    bool IsCancelled() const { return m_cancelled; }
    // The exporters' progress callback: context is the dialog; non-zero
    // asks the exporter to stop.
    static int Callback(const char* caption, const char* text, int32_t position, void* context);

    QLabel* Text() const { return m_text; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

    // Escape cancels as the button does: the window stays.
    void reject() override { OnCancel(); }

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelled = false;
};

// Enables the window, sets its caption and text, moves the bar to position
// and handles the events waiting; answers the cancel flag (true: stop).
// A missing dialog answers false.
bool UpdateExportProgress(const char* caption, const char* text, int32_t position, CExportProgressDlg* dialog);
