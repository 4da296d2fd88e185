#include "shell/longprocess.h"

#include "base/caughtexception.h"
#include "shell/smalldialogs.h"

#include "base/sdlogger.h"
#include "util/messagebox.h"
#include "util/ui/dialoghelpers.h"
#include "util/ui/qttext.h"
#include "util/xfilename.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <dlfcn.h>
#include <exception>

// ---- the animation ----------------------------------------------------------------

std::vector<QPixmap> DrawAnimationFrames(int resourceId)
{
    std::vector<QPixmap> frames;
    if (resourceId != kLongProcessAnimation)
        return frames;
    constexpr int kFrames = 12;
    constexpr int kSize = 48;
    for (int f = 0; f < kFrames; ++f) {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(kSize / 2.0, kSize / 2.0);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
        p.setBrush(QColor(0x70, 0x78, 0x88));
        p.drawEllipse(centre, 21, 21);
        // Five windows in the reel, turned a little further each frame.
        p.setBrush(QColor(0xF0, 0xF0, 0xF0));
        p.setPen(Qt::NoPen);
        for (int w = 0; w < 5; ++w) {
            const double angle = (w * 72.0 + f * (72.0 / kFrames)) * M_PI / 180.0;
            p.drawEllipse(QPointF(centre.x() + 12 * std::cos(angle), centre.y() + 12 * std::sin(angle)), 5.5, 5.5);
        }
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.drawEllipse(centre, 3, 3);
        p.end();
        frames.push_back(QPixmap::fromImage(image));
    }
    return frames;
}

CAnimateCtrl::CAnimateCtrl(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    m_timer.setInterval(kFrameMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { NextFrame(); });
}

bool CAnimateCtrl::Open(int resourceId)
{
    Stop();
    m_frames = DrawAnimationFrames(resourceId);
    m_current = -1;
    if (m_frames.empty()) {
        clear();
        return false;
    }
    setFixedSize(m_frames.front().size());
    ShowFrame(0);
    return true;
}

bool CAnimateCtrl::Play(int from, int to, int repeat)
{
    if (m_frames.empty())
        return false;
    const int last = FrameCount() - 1;
    m_from = std::clamp(from, 0, last);
    m_to = to < 0 ? last : std::clamp(to, m_from, last);
    m_repeat = repeat;
    ShowFrame(m_from);
    m_timer.start();
    return true;
}

void CAnimateCtrl::Stop()
{
    m_timer.stop();
}

void CAnimateCtrl::ShowFrame(int index)
{
    m_current = index;
    setPixmap(m_frames[static_cast<size_t>(index)]);
}

void CAnimateCtrl::NextFrame()
{
    if (m_current < m_to) {
        ShowFrame(m_current + 1);
        return;
    }
    if (m_repeat > 0 && --m_repeat == 0) {
        Stop();
        return;
    }
    ShowFrame(m_from);
}

// ---- the long-process dialog ----------------------------------------------------------

CLongProcessDlg::CLongProcessDlg(ILongProcess* job, QWidget* parent) : CDialog(parent), m_pJob(job)
{
    SetDlgCtrlID(kIdd);
    // A pop-up without caption.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_pAnimate = new CAnimateCtrl(this);
    SetControlId(m_pAnimate, kIdcAnimation);
    m_pText = new QLabel(this);
    SetControlId(m_pText, kIdcText);
    m_pText->setWordWrap(true);
    m_pText->setMinimumWidth(220);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetControlId(m_pCancel, kIdcCancel);
    connect(m_pCancel, &QPushButton::clicked, this, &CLongProcessDlg::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pAnimate);
    top->addWidget(m_pText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    m_pollTimer.setInterval(kPollMs);
    m_pollTimer.setSingleShot(true);
    // A coarse timer may fire up to 5% early: the poll comes at 500 ms.
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_pollTimer, &QTimer::timeout, this, [this] { OnPollTimer(); });
}

CLongProcessDlg::~CLongProcessDlg()
{
    m_pollTimer.stop();
}

int CLongProcessDlg::DoModal()
{
    if (!m_pJob || !m_pJob->Start()) {
        SDLOG_ERROR("The job \"" + (m_pJob ? m_pJob->GetDescription() : std::string()) + "\" did not start.");
        return kCancelled;
    }
    return RunModal(*this);
}

void CLongProcessDlg::showEvent(QShowEvent* event)
{
    if (!m_bInitDone) {
        m_bInitDone = true;
        OnInitDialog();
    }
    CDialog::showEvent(event);
}

void CLongProcessDlg::OnInitDialog()
{
    if (!m_pJob)
        return;
    m_pollTimer.start();
    m_pText->setText(ToQString(m_pJob->GetDescription()));
    if (m_pAnimate->Open(kLongProcessAnimation))
        m_pAnimate->Play(0, -1, -1);
}

void CLongProcessDlg::OnPollTimer()
{
    // The timer is single-shot: it is stopped while the job is asked.
    if (m_bEnded)
        return;
    bool succeeded = false;
    if (m_pJob->WaitForCompletion(succeeded)) {
        done(succeeded ? kSucceeded : kFailed);
        return;
    }
    m_pollTimer.start();
}

void CLongProcessDlg::reject()
{
    if (m_bEnded)
        return;
    m_pollTimer.stop();
    if (m_pJob)
        m_pJob->Cancel();
    done(kCancelled);
}

void CLongProcessDlg::done(int result)
{
    m_bEnded = true;
    m_pollTimer.stop();
    m_pAnimate->Stop();
    CDialog::done(result);
}

// ---- a job on a worker thread -------------------------------------------------------------

CThreadLongProcess::CThreadLongProcess(std::string description, Work work)
    : m_description(std::move(description)), m_work(std::move(work))
{
}

CThreadLongProcess::~CThreadLongProcess()
{
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool CThreadLongProcess::Start()
{
    if (m_started || !m_work)
        return false;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        SDLOG_ERROR(std::string("Cannot start the worker: ") + e.what());
        return false;
    }
    m_started = true;
    return true;
}

void CThreadLongProcess::Run()
{
    bool succeeded = false;
    try {
        succeeded = m_work(m_cancelled);
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = e.what();
    } catch (CSDException* caught) {
        const auto e = TakeException(caught);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = e->GetError();
    } catch (...) {
        // A thread's start: nothing may leave it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = "The job failed.";
    }
    m_succeeded = succeeded;
    m_done.store(true, std::memory_order_release);
}

bool CThreadLongProcess::WaitForCompletion(bool& succeeded)
{
    if (!m_started || !m_done.load(std::memory_order_acquire))
        return false;
    if (m_thread.joinable())
        m_thread.join();
    succeeded = m_succeeded;
    return true;
}

void CThreadLongProcess::Cancel()
{
    m_cancelled = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::string CThreadLongProcess::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

// ---- confirm file replace -------------------------------------------------------------------

CConfirmFileReplaceDialog::CConfirmFileReplaceDialog(const std::string& existingPath, bool lastFile, QWidget* parent)
    : CDialog(parent)
{
    SetDlgCtrlID(kIdd);
    setWindowTitle(QStringLiteral("Confirm File Replace"));
    XFileName name(existingPath);
    m_pFileName = new QLabel(ToQString(name.GetFileName()), this);
    SetControlId(m_pFileName, kIdcFileName);
    QFont bold = m_pFileName->font();
    bold.setBold(true);
    m_pFileName->setFont(bold);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This folder already contains a file named"), this));
    layout->addWidget(m_pFileName);
    layout->addWidget(new QLabel(QStringLiteral("Would you like to replace the existing file?"), this));
    m_buttons = AddDialogButtonRow(
        this, layout, {{kIdYes, "&Yes"}, {kIdNo, "&No"}, {kIdYesToAll, "Yes to &All"}, {kIdCancel, "Cancel"}});
    // The last file of a batch: nothing is left for "Yes to All".
    Button(kIdYesToAll)->setEnabled(!lastFile);
}

QPushButton* CConfirmFileReplaceDialog::Button(int id) const
{
    for (QPushButton* button : m_buttons)
        if (ControlId(button) == id)
            return button;
    return nullptr;
}

// ---- binding libraries ------------------------------------------------------------------------

namespace {

std::string LastDlError()
{
    const char* text = dlerror();
    return text ? text : "Unknown error.";
}

}  // namespace

void* LoadDll(const std::string& fileName)
{
    std::string reason;
    void* module = nullptr;
    if (fileName.empty() || fileName.find_first_of("/\\") != std::string::npos) {
        // Only the program's own folder is searched; a name from anywhere
        // else never reaches the loader.
        reason = "Only libraries in the program's folder are loaded.";
    } else {
        const std::string path = GetProgramFolder() + "/" + fileName;
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            reason = LastDlError();
    }
    if (!module) {
        MessageBoxF("Failed to load %s\n%s", fileName.c_str(), reason.c_str());
        throw kDllBindFailure;
    }
    return module;
}

void* ImportDllFunction(void* module, const std::string& functionName)
{
    void* address = nullptr;
    std::string reason;
    if (!module) {
        reason = "The library is not loaded.";
    } else {
        dlerror();
        address = dlsym(module, functionName.c_str());
        if (!address)
            reason = LastDlError();
    }
    if (!address) {
        MessageBoxF("Failed to import DLL function %s\n%s", functionName.c_str(), reason.c_str());
        throw kDllBindFailure;
    }
    return address;
}
