// One OCR run: every exhibit of the open bundle that is waiting for OCR is
// read in turn on a worker thread while a modal progress dialog shows two
// bars (the page, the whole run, both on the scale 0 to 1000) and a status
// line, and offers Cancel. Each result is stored in the exhibit's package;
// each exhibit that could not be read (or was not read because the run was
// halted) has its bundle OCR flag turned off.
//
// The worker talks to the dialog only by posted window messages (heap
// texts that the dialog frees) and reads the dialog's cancel flag. Run
// joins the worker before it deletes the dialog, so the dialog outlives
// every use the worker makes of it. While the dialog is up the
// user-interface thread does nothing but pump its messages, so the bundle
// and the packages are changed by the worker alone.
//
// Results are written in a private folder of the run (mode 0700), removed
// when the run ends. When that folder cannot be made nothing is read, no
// exhibit's OCR flag changes and the run fails with the reason.
//
// Threads: construct and Run on the user-interface thread.
#pragma once

#include "bundlebuild/ocr/ocrmanager.h"
#include "adapters/ui/modal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class CBundleManager;

namespace cui {

class CBaseOCRUIManager;
class CBuildPubOCRProgressDlg;

// The progress dialog's messages.
inline constexpr int kWmOcrRange = 1024 + 1;       // lower, upper bound
inline constexpr int kWmOcrPositions = 1024 + 2;   // page bar, overall bar (0: unchanged)
inline constexpr int kWmOcrResetOverall = 1024 + 3;
inline constexpr int kWmOcrStatusText = 1024 + 4;  // lParam: a new std::string the dialog deletes
inline constexpr int kWmOcrFinished = 1024 + 6;    // wParam: the result flag

// The messages of a failed recognition (the exhibit's title fills %s).
std::string OcrFailureMessage(int32_t code, const std::string& name);
// The message of a run that could not make its working folder (error: the
// errno that says why, 0 when unknown).
std::string WorkFolderFailureMessage(int error);

class CBuildPubOCRUI {
public:
    explicit CBuildPubOCRUI(QWidget* parent);
    virtual ~CBuildPubOCRUI();
    CBuildPubOCRUI(const CBuildPubOCRUI&) = delete;
    CBuildPubOCRUI& operator=(const CBuildPubOCRUI&) = delete;

    // Shows the progress dialog modally; true when it ended with OK. Else
    // the status message is shown with the exclamation icon.
    bool Run();
    // Starts the worker (the dialog's initialisation calls it once).
    virtual void StartWorker();

    bool GetResult() const { return m_result; }
    const std::string& GetStatusMessage() const { return m_status; }

    // Test seam: the worker's pause before it starts reading (500 ms).
    static void SetStartDelayForTest(int milliseconds);

private:
    void WorkerMain(CBaseOCRUIManager* front, COCRManager* ocr, CBundleManager* bundles);

    QWidget* m_parent;
    std::atomic<bool> m_result{true};
    std::string m_status = "Ok.";
    CBuildPubOCRProgressDlg* m_dialog = nullptr;
    std::thread m_worker;
};

class CBuildPubOCRProgressDlg : public CDialog {
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kPageBarId = 1005;
    static constexpr int kOverallBarId = 1004;
    static constexpr int kStatusId = 1007;
    static constexpr int kCaption = 0;

    CBuildPubOCRProgressDlg(CBuildPubOCRUI& run, QWidget* parent);
    ~CBuildPubOCRProgressDlg() override;

    bool IsCancelled() const { return m_cancel; }
    const std::atomic<bool>& CancelFlagRef() const { return m_cancel; }
    QProgressBar* PageBar() const { return m_pageBar; }
    QProgressBar* OverallBar() const { return m_overallBar; }
    QLineEdit* StatusLine() const { return m_status; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    // The Cancel button's work: the run goes on until the worker stops.
    void OnCancel();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QV_DECLARE_MESSAGE_MAP()
    intptr_t OnRange(intptr_t wParam, intptr_t lParam);
    intptr_t OnPositions(intptr_t wParam, intptr_t lParam);
    intptr_t OnResetOverall(intptr_t wParam, intptr_t lParam);
    intptr_t OnStatusText(intptr_t wParam, intptr_t lParam);
    intptr_t OnFinished(intptr_t wParam, intptr_t lParam);
    void OnTimer();

    CBuildPubOCRUI& m_run;
    QProgressBar* m_pageBar;
    QProgressBar* m_overallBar;
    QLineEdit* m_status;
    QPushButton* m_cancelButton;
    QTimer* m_timer;
    std::atomic<bool> m_cancel{false};
    bool m_started = false;
};

// The run's client of the OCR manager: progress and page copies.
class COcrProgress : public IOCRClient {
public:
    // dialog may be none: then nothing is posted. scratchFolder takes the
    // JPEG copies whose path the manager leaves empty.
    COcrProgress(CBuildPubOCRProgressDlg* dialog, std::string scratchFolder);
    ~COcrProgress() override;

    bool StartFile() override;
    bool OCRUpdateProgress() override;
    bool EndFile() override;
    [[nodiscard]] bool SaveImageAsJpg(const std::string& source, std::string& jpegPath, uint32_t page,
                        const std::shared_ptr<CQvImage>& image) override;

    void SetFileCount(uint16_t files);
    void SetPageCount(uint32_t pages);
    void PostRange(uint16_t lower, uint16_t upper);
    // Answers the dialog's cancel flag (false without a dialog).
    bool PostPositions(int32_t page, int32_t overall);
    void PostResetOverall();
    void PostStatusText(const std::string& text);
    void PostFinished(bool result);

    // The stop flag the manager polls between pages: the dialog's cancel.
    const std::atomic<bool>* CancelFlag() const;

private:
    void PostPageText();

    CBuildPubOCRProgressDlg* m_dialog;
    std::string m_scratch;
    uint16_t m_files = 0;
    uint32_t m_filesDone = 0;
    uint32_t m_pages = 0;
    uint32_t m_pagesDone = 0;
};

}  // namespace cui
