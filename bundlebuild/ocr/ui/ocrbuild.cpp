/*
 * Runs the OCR pass over the open bundle and reports its outcome. Run opens the dialog, whose
 * first show event calls StartWorker; the worker loops over the waiting documents and hands each
 * to the OCR manager with a COcrProgress as its client. COcrProgress turns the manager's callbacks
 * into posted messages, and the dialog's handlers apply them to the widgets. Control flows back
 * through one atomic cancel flag. The finish message closes the dialog, after which Run joins the
 * worker and only then reads the status text both threads share.
 */
#include "bundlebuild/ocr/ui/ocrbuild.h"

#include "base/sdlogger.h"
#include "bundle/bundlemanager.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"
#include "bundlebuild/ocr/ui/ocrui.h"
#include "base/lascii.h"
#include "image/qvimage.h"
#include "util/nativepath.h"
#include "util/pathfs.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/messagebox.h"
#include "util/ui/qttext.h"
#include "util/xfilesys.h"
#include "util/xtemp.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace cui {

namespace {

constexpr int kScale = 1000;
constexpr int kTimerMs = 250;
constexpr int kTimerStep = 2;

// A function-local static, so all runs share one delay. It is atomic because the worker loads it
// while another thread may store it.
std::atomic<int>& StartDelay()
{
    static std::atomic<int> delay{500};
    return delay;
}

// The format must hold exactly one %s. The name is passed as an argument, so a percent sign inside
// it is copied as plain text.
std::string Formatted(const char* format, const std::string& name)
{
    // The first call only measures: a result of 120 characters gives a string of 120, and the
    // second call writes those plus the terminator, hence size() + 1. A negative result from
    // snprintf is treated as length 0.
    const int size = std::snprintf(nullptr, 0, format, name.c_str());
    std::string text(size_t(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, name.c_str());
    return text;
}

}  // namespace

// Turns a recognition code into the text for the user. Codes without a case of their own fall
// through to the general text with the number appended, so a code 7 without a case would end in
// "Error 7.".
std::string OcrFailureMessage(int32_t code, const std::string& name)
{
    switch (code) {
    case kOcrSaveFailed:
        return Formatted("The OCR Engine could not save data to the drive for document \"%s\". Please free up space "
                         "on the drive, and make sure you have permission to write in the project directory.",
                         name);
    case kOcrImagesNotFound:
        return Formatted("The OCR Engine could not find the image files for document \"%s\".", name);
    case kOcrNotAnalysed:
    case kOcrBadPage:
        return Formatted("The OCR Engine was not able to correctly analyze document \"%s\".", name);
    case kOcrHalted:
        return "The OCR Engine has been halted.";
    case kOcrPartial:
        return Formatted("The OCR Engine could not read every page of document \"%s\". The text of the pages it "
                         "read was saved.",
                         name);
    default:
        break;
    }
    std::string text = Formatted("The OCR Engine encountered an unknown error while performing OCR on document "
                                 "\"%s\". Error ",
                                 name);
    return text + std::to_string(code) + ".";
}

std::string WorkFolderFailureMessage(int error)
{
    std::string text = "The OCR Engine could not make its working folder in \"" + GetTempFolderPath() + "\"";
    // An error of 0 means the cause is unknown; the reason is then left out and the sentence ends
    // after the folder name.
    if (error != 0)
        text += std::string(": ") + std::strerror(error);
    return text + ". No document was read; their OCR settings are unchanged.";
}

// ---------------------------------------------------------------- the run

CBuildPubOCRUI::CBuildPubOCRUI(QWidget* parent) : m_parent(parent) {}

// Destroying a std::thread that is still joinable terminates the program, and the worker also uses
// this object's members, so it has to finish first.
CBuildPubOCRUI::~CBuildPubOCRUI()
{
    if (m_worker.joinable())
        m_worker.join();
}

// Affects a worker that has not yet loaded the delay; a pause already begun keeps its length.
void CBuildPubOCRUI::SetStartDelayForTest(int milliseconds)
{
    StartDelay() = milliseconds;
}

bool CBuildPubOCRUI::Run()
{
    SDLOG_DEBUG("bool cui::CBuildPubOCRUI::Run()");
    int answer = QDialog::Rejected;
    {
        CBuildPubOCRProgressDlg dialog(*this, m_parent);
        // Must be set before DoModal: showing the dialog starts the worker, which reads this
        // pointer to build its progress object.
        m_dialog = &dialog;
        answer = dialog.DoModal();
        // The worker may still be posting: the dialog goes only after it.
        if (m_worker.joinable())
            m_worker.join();
        m_dialog = nullptr;
    }
    if (answer == QDialog::Accepted)
        return true;
    // The status text is a plain string written by the worker. Reading it here needs no lock
    // because the join above has ended that thread.
    std::unique_ptr<QMessageBox> box = CreateReportBox(m_status, kMbOk | kMbIconExclamation, m_parent);
    RunModal(*box);
    return false;
}

void CBuildPubOCRUI::StartWorker()
{
    SDLOG_DEBUG("virtual void cui::CBuildPubOCRUI::StartWorker()");
    if (m_worker.joinable())
        return;
    // The managers are looked up here, on the user-interface thread they
    // belong to.
    CBaseOCRUIManager* front = CBaseOCRUIManager::GetInstance();
    COCRManager* ocr = COCRManager::GetInstance();
    CBundleManager* bundles = CBundleManager::ExistingInstance();
    // The pointers are copied into the thread, but the object itself is used through this, which
    // is why the destructor joins.
    m_worker = std::thread([this, front, ocr, bundles] {
        try {
            WorkerMain(front, ocr, bundles);
        } catch (...) {
            // Nothing may leave the thread; the dialog must still end.
            SDLOG_ERROR("The OCR run stopped on an unexpected failure.");
            m_result = false;
            m_status = OcrFailureMessage(-1, std::string());
            // The progress object inside WorkerMain is already gone after the unwinding, so a
            // temporary one posts the finish message. Without that message the modal loop would
            // not end, as Cancel alone does not close the dialog.
            COcrProgress(m_dialog, {}).PostFinished(false);
        }
    });
}

void CBuildPubOCRUI::WorkerMain(CBaseOCRUIManager* front, COCRManager* ocr, CBundleManager* bundles)
{
    // Cancel does not shorten this pause, but the flag stays set and is still there when the
    // manager polls it.
    std::this_thread::sleep_for(std::chrono::milliseconds(StartDelay().load()));
    // The run's own folder: nobody else can plant or read files in it.
    errno = 0;
    // Lives until this function returns, so the folder outlasts the progress object and each
    // document read. errno is cleared before it and copied right after, before another call can
    // overwrite the reason.
    CTempFolder workRoot;
    const int workError = errno;
    const std::string workFolder = workRoot.GetPath() + "/XML";
    bool stop = false;

    m_result = true;
    COcrProgress progress(m_dialog, workRoot.GetPath());
    progress.PostStatusText("Reading...");
    if (front == nullptr || ocr == nullptr || bundles == nullptr) {
        m_result = false;
        progress.PostFinished(false);
        return;
    }
    if (workRoot.GetPath().empty()) {
        // Nothing can be read, and that is no verdict on the exhibits:
        // their flags stay as they are, and the user is told why.
        m_status = WorkFolderFailureMessage(workError);
        SDLogPPWarnF("%s", m_status.c_str());
        m_result = false;
        progress.PostFinished(false);
        return;
    }

    // Collects the entries whose OCR flag is turned off once the loop has ended.
    std::vector<CBuildPubOCRInfo> failed;
    if (ocr->IsEngineLoaded()) {
        std::vector<CBuildPubOCRInfo> list;
        front->GetImagesToOCR(list);
        // The progress counter is 16 bits wide, so the shown total stops at 65535; with 70000
        // entries the loop still visits them all.
        const uint16_t count = uint16_t(std::min<size_t>(list.size(), 0xFFFF));
        progress.SetFileCount(count);
        unsigned long fileNumber = 1;
        for (CBuildPubOCRInfo& entry : list) {
            // After a halt the remaining entries are not read, only moved to the failed list so
            // that their flags are turned off too.
            if (stop) {
                failed.push_back(entry);
                ++fileNumber;
                continue;
            }
            char text[96];
            std::snprintf(text, sizeof text, "OCR file %lu of %lu reading...", fileNumber, (unsigned long)count);
            progress.PostStatusText(text);
            if (entry.nDataType != kOcrDocumentType) {
                failed.push_back(entry);
                ++fileNumber;
                continue;
            }
            const std::string pexPath = bundles->GetExhibitFilePath(CContentId(0, entry.strGuid));
            CReaderPEX reader;
            CPexAuxData aux;
            // The order matters: each test relies on the one before, and AsImage data is looked at
            // only after the auxiliary data was read.
            if (pexPath.empty() || !reader.Open(pexPath) || !reader.ReadAuxData(&aux, 0xFFFFFFFFu) || !aux.IsImage) {
                failed.push_back(entry);
                ++fileNumber;
                continue;
            }
            // An entry that states 0 pages counts as one, so entries of 0, 3 and 1 pages give a
            // total of 5. The total scales the progress within this document.
            uint32_t pages = 0;
            for (const auto& page : aux.Pages)
                pages += page->Pages == 0 ? 1 : page->Pages;
            progress.SetPageCount(pages);
            // The cancel flag belongs to the dialog, which Run keeps alive until this thread is
            // joined, so the pointer stays valid for the whole call.
            const int32_t code = ocr->RecognizeDocument(pexPath, workFolder, entry.strGuid, &progress, true, 1.0,
                                                        std::string(), 1.0, progress.CancelFlag());
            if (code == kOcrOk || code == kOcrPartial) {
                // What was read of a partly read document is kept, and the
                // user hears which document lacks pages.
                if (!front->UpdatePexAndRemoveDTD(pexPath, workFolder, entry.strGuid)) {
                    // The package is as it was: the user hears of it.
                    m_status = OcrFailureMessage(kOcrSaveFailed, entry.strName);
                    m_result = false;
                    failed.push_back(entry);
                } else if (code == kOcrPartial) {
                    // The run counts as failed so that the message is shown, yet the entry stays
                    // out of the failed list and keeps its flag.
                    m_status = OcrFailureMessage(code, entry.strName);
                    m_result = false;
                }
            } else {
                // Each failure replaces the text of the one before: if documents 2 and 5 fail, the
                // report names document 5.
                m_status = OcrFailureMessage(code, entry.strName);
                m_result = false;
                failed.push_back(entry);
                if (code == kOcrHalted)
                    stop = true;
            }
            ++fileNumber;
        }
    }
    for (CBuildPubOCRInfo& entry : failed)
        front->DeactivateOCRForContent(entry);
    // The last message of a normal run; it comes after the flags are updated, so the dialog does
    // not close while the bundle is still being changed.
    progress.PostFinished(m_result);
}

// ---------------------------------------------------------------- the dialog

QV_BEGIN_MESSAGE_MAP(CBuildPubOCRProgressDlg, CCmdTarget)
QV_ON_MESSAGE(kWmOcrRange, OnRange)
QV_ON_MESSAGE(kWmOcrPositions, OnPositions)
QV_ON_MESSAGE(kWmOcrResetOverall, OnResetOverall)
QV_ON_MESSAGE(kWmOcrStatusText, OnStatusText)
QV_ON_MESSAGE(kWmOcrFinished, OnFinished)
QV_END_MESSAGE_MAP()

CBuildPubOCRProgressDlg::CBuildPubOCRProgressDlg(CBuildPubOCRUI& run, QWidget* parent)
    : CDialog(parent), m_run(run)
{
    setWindowTitle(QStringLiteral("OCR Documents"));
    auto* layout = new QVBoxLayout(this);
    m_status = new QLineEdit(this);
    m_status->setReadOnly(true);
    SetControlId(m_status, kStatusId);
    m_pageBar = new QProgressBar(this);
    SetControlId(m_pageBar, kPageBarId);
    m_overallBar = new QProgressBar(this);
    SetControlId(m_overallBar, kOverallBarId);
    // Both bars start on the same scale that SetFileCount posts later, so positions mean the same
    // before and after the range message.
    for (QProgressBar* bar : {m_pageBar, m_overallBar}) {
        bar->setRange(0, kScale);
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_cancelButton, 2);
    layout->addWidget(m_status);
    layout->addWidget(m_pageBar);
    layout->addWidget(m_overallBar);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    // Only created here; it starts when the range message arrives.
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    QObject::connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
}

CBuildPubOCRProgressDlg::~CBuildPubOCRProgressDlg() = default;

void CBuildPubOCRProgressDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; the flag keeps later
    // show events from asking for another worker.
    if (!m_started) {
        m_started = true;
        m_run.StartWorker();
    }
}

void CBuildPubOCRProgressDlg::reject()
{
    // Escape and closing the window cancel like the button; the dialog
    // ends only when the worker says so.
    OnCancel();
}

void CBuildPubOCRProgressDlg::OnCancel()
{
    // Makes a second Cancel or Escape harmless: without it the title would gain the suffix twice.
    if (m_cancel)
        return;
    m_timer->stop();
    m_cancel = true;
    m_cancelButton->setEnabled(false);
    setWindowTitle(windowTitle() + QStringLiteral(" (Cancelling...)"));
}

// Only the low 16 bits of each bound are used. The timer is not started after Cancel, so a range
// message that was still queued cannot set the page bar moving again.
intptr_t CBuildPubOCRProgressDlg::OnRange(intptr_t wParam, intptr_t lParam)
{
    m_pageBar->setRange(int(wParam & 0xFFFF), int(lParam & 0xFFFF));
    m_overallBar->setRange(int(wParam & 0xFFFF), int(lParam & 0xFFFF));
    if (!m_cancel)
        m_timer->start();
    return 0;
}

// A 0 leaves that bar alone, so a caller who wants the page bar back at its start posts 1. Values
// are capped because QProgressBar ignores a value beyond its maximum instead of clamping it.
intptr_t CBuildPubOCRProgressDlg::OnPositions(intptr_t wParam, intptr_t lParam)
{
    if (wParam != 0)
        m_pageBar->setValue(std::min(int(wParam), m_pageBar->maximum()));
    if (lParam != 0)
        m_overallBar->setValue(std::min(int(lParam), m_overallBar->maximum()));
    return 0;
}

intptr_t CBuildPubOCRProgressDlg::OnResetOverall(intptr_t, intptr_t)
{
    m_overallBar->setValue(m_overallBar->maximum());
    // Painted at once, since an ordinary update would wait for the event loop and the full bar
    // would never be seen before it drops to the minimum.
    m_overallBar->repaint();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_overallBar->setValue(m_overallBar->minimum());
    return 0;
}

intptr_t CBuildPubOCRProgressDlg::OnStatusText(intptr_t, intptr_t lParam)
{
    // Takes ownership of the heap text from PostStatusText, so it is freed on return; a null
    // pointer is accepted and changes nothing.
    std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
    if (text)
        m_status->setText(ToQString(*text));
    return 0;
}

intptr_t CBuildPubOCRProgressDlg::OnFinished(intptr_t wParam, intptr_t)
{
    m_timer->stop();
    // Calls done directly because reject is overridden to cancel only and would leave the dialog
    // open.
    done(wParam != 0 ? QDialog::Accepted : QDialog::Rejected);
    return 0;
}

// Creeps the page bar forward between real reports: 2 steps each 250 ms, so from 1 it takes about
// 125 seconds to reach 1000, where it stays until the next position message.
void CBuildPubOCRProgressDlg::OnTimer()
{
    m_pageBar->setValue(std::min(m_pageBar->value() + kTimerStep, m_pageBar->maximum()));
}

// ---------------------------------------------------------------- progress

COcrProgress::COcrProgress(CBuildPubOCRProgressDlg* dialog, std::string scratchFolder)
    : m_dialog(dialog), m_scratch(std::move(scratchFolder))
{
}

COcrProgress::~COcrProgress() = default;

const std::atomic<bool>* COcrProgress::CancelFlag() const
{
    // Gives callers a valid pointer even without a dialog; being static, the flag outlives this
    // object.
    static const std::atomic<bool> never{false};
    return m_dialog ? &m_dialog->CancelFlagRef() : &never;
}

// Starts the counting for a run. The posted range also starts the dialog's timer.
void COcrProgress::SetFileCount(uint16_t files)
{
    m_files = files;
    m_filesDone = 0;
    PostRange(0, kScale);
}

// Call before each document's recognition: the page count done restarts at 0, while the files done
// carry on.
void COcrProgress::SetPageCount(uint32_t pages)
{
    m_pages = pages;
    m_pagesDone = 0;
}

void COcrProgress::PostPageText()
{
    // The counters hold finished items, so one is added for the current one: 1 of 4 files and 0 of
    // 10 pages done reads "OCR file 2 of 4 (page 1 of 10)".
    char text[128];
    std::snprintf(text, sizeof text, "OCR file %lu of %lu (page %lu of %lu)", (unsigned long)(m_filesDone + 1),
                  (unsigned long)m_files, (unsigned long)(m_pagesDone + 1), (unsigned long)m_pages);
    PostStatusText(text);
}

bool COcrProgress::StartFile()
{
    PostPageText();
    // The client callbacks answer true to go on, the opposite of PostPositions, which answers true
    // when cancelled.
    return !PostPositions(1, m_files ? int32_t(m_filesDone * kScale / m_files) : 0);
}

bool COcrProgress::OCRUpdateProgress()
{
    ++m_pagesDone;
    // Combines finished files with the share of the current one. With 4 files, 1 done and page 5
    // of 10 just read, pagePart is 500 and overall is 250 + 125 = 375. Zero pages count as a full
    // file, which avoids dividing by 0.
    const int32_t pagePart = m_pages ? int32_t(double(m_pagesDone) / double(m_pages) * kScale) : kScale;
    const float files = float(m_files ? m_files : 1);
    const int32_t overall = int32_t(float(kScale) * float(m_filesDone) / files + float(pagePart) / files);
    const bool cancelled = PostPositions(1, overall);
    SDLogPPDebug("OCR Page\n");
    // Skipped after the last page, where the text would otherwise announce page 11 of 10.
    if (m_pagesDone < m_pages)
        PostPageText();
    return !cancelled;
}

bool COcrProgress::EndFile()
{
    ++m_filesDone;
    // Fills the page bar and moves the overall bar to a whole-file mark by integer division: 2 of
    // 3 files give 666.
    return !PostPositions(kScale, m_files ? int32_t(m_filesDone * kScale / m_files) : 0);
}

bool COcrProgress::SaveImageAsJpg(const std::string& source, std::string& jpegPath, uint32_t page,
                                  const std::shared_ptr<CQvImage>& image)
{
    if (!image || !image->IsLoaded()) {
        SDLogPPWarnF("Image is not available for file '%s'.", source.c_str());
        return false;
    }
    const bool convert = !QVFC::AsciiEndsWithNoCase(source, ".jpg");
    if (!pathfs::PathExistsThroughSeam(StoredPath(source)))
        return false;
    // An empty path asks for a name to be made here, and the caller gets it back through the
    // reference.
    if (jpegPath.empty()) {
        // In the run's private folder, never a name others can guess in the
        // shared temporary folder.
        if (m_scratch.empty())
            return false;
        // Works without a separator too, as npos + 1 is 0. For "/in/scan.tif" and page 3 the name
        // becomes "scan_3.jpg" in the scratch folder; the page number keeps pages of one file
        // apart.
        const std::string base = source.substr(source.find_last_of("/\\") + 1);
        jpegPath = m_scratch + "/" + base.substr(0, base.find_last_of('.')) + "_" + std::to_string(page) + ".jpg";
    }
    // An existing target is refused, never overwritten.
    if (pathfs::PathExistsThroughSeam(StoredPath(jpegPath)))
        return false;
    image->SetPage(int(page));
    if (convert && image->Save(jpegPath, true) == 0) {
        SDLogPPWarnF("SaveImageAsJpg could not save file '%s' as jpg '%s'", source.c_str(), jpegPath.c_str());
        return false;
    }
    return true;
}

void COcrProgress::PostRange(uint16_t lower, uint16_t upper)
{
    if (m_dialog)
        PostMessage(m_dialog, kWmOcrRange, lower, upper);
}

bool COcrProgress::PostPositions(int32_t page, int32_t overall)
{
    if (!m_dialog)
        return false;
    PostMessage(m_dialog, kWmOcrPositions, page, overall);
    // Reads the atomic flag directly, so the worker learns of a cancel without waiting for the
    // dialog to handle the message just posted.
    return m_dialog->IsCancelled();
}

void COcrProgress::PostResetOverall()
{
    if (m_dialog)
        PostMessage(m_dialog, kWmOcrResetOverall);
}

void COcrProgress::PostStatusText(const std::string& text)
{
    // The message is handled later on another thread, when the caller's buffer may be gone, so it
    // carries its own heap copy. The copy is made only when there is a dialog to free it.
    if (m_dialog)
        PostMessage(m_dialog, kWmOcrStatusText, 0, reinterpret_cast<intptr_t>(new std::string(text)));
}

void COcrProgress::PostFinished(bool result)
{
    if (m_dialog)
        PostMessage(m_dialog, kWmOcrFinished, result ? 1 : 0);
}

}  // namespace cui
