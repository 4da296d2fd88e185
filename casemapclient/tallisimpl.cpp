/*
 * Serves the host's CaseMap calls through one transfer record and two connections built over it, a
 * current and an older one. The setters store texts in numbered slots of the record, and a later
 * transfer reads them from there. Calls that need a case ask the older connection whether one is
 * open, prompt the user once if not, and then choose a connection. The record is built first
 * because both connections take its address, and a build that returns null partway leaves the
 * three pointers null and the operations refusing.
 */
#include "casemapclient/tallisimpl.h"

#include "base/sdlogger.h"
#include "foundation/ltrace.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstring>
#include <new>

ITallis::ITallis() = default;
ITallis::ITallis(const ITallis&) {}
ITallis& ITallis::operator=(const ITallis&)
{
    return *this;
}

namespace tallis {

namespace {

constexpr const char* kSource = ".\\TallisImpl";
constexpr const char* kConstructor = "__thiscall TallisImpl::TallisImpl(void)";

// The number is fixed by the caller (24, 33 or 42) and is part of the logged text the tests
// compare; it does not follow edits to this file.
void LogBuildFailure(const char* message, int line)
{
    SDLogPPError(SDLocatedText(message, kSource, line, kConstructor));
}

// Steps count from 1, so the default 0 fails none of them. Only the object's own allocation turns
// into null; an exception thrown by T's constructor still leaves, and CreateCMObj catches it.
template <typename T, typename... Args>
T* Build(int step, Args&&... args)
{
    if (TallisImpl::FailBuildStep() == step)
        return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// What the host must never see: an exception out of an operation.
template <typename Result, typename Body>
Result Guarded(const char* operation, Result fallback, Body&& body)
{
    // The fallback equals the value of an ordinary refusal, so the host sees no difference between
    // the two; the log holds the reason.
    try {
        return body();
    } catch (const std::exception& error) {
        SDLogPPError(std::string("TallisImpl::") + operation + "() failed: " + error.what());
    }
    return fallback;
}

// The extra byte carries the terminator: "Unknown" takes 8. The array comes from new[], so its
// final owner has to release it with delete[].
char* NewText(const QVFC::LString& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

bool ShowCasePrompt(TallisWindow owner, const QVFC::LString& text, const QVFC::LString& caption)
{
    // The cast also fails for a plain QCoreApplication, which cannot show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        SDLogPPError("TallisImpl - no window system for the open-case prompt; taken as Cancel");
        return false;
    }
    QMessageBox box(QMessageBox::NoIcon, bus::ToBus(caption), bus::ToBus(text), QMessageBox::Ok | QMessageBox::Cancel,
                    owner ? QWidget::find(static_cast<WId>(owner)) : nullptr);
    return box.exec() == QMessageBox::Ok;
}

// One prompt serves the whole process, so a replacement stays in force for later objects until it
// is put back.
CasePrompt& TallisImpl::Prompt()
{
    static CasePrompt prompt = ShowCasePrompt;
    return prompt;
}

// Read at each build step, so it has to be set before the object is constructed, and it stays set
// until written back to 0.
int& TallisImpl::FailBuildStep()
{
    static int step = 0;
    return step;
}

TallisImpl::TallisImpl()
{
    SDLogPPInfo("TallisImpl - creating m_pData object");
    m_data = Build<CMData>(1);
    if (!m_data) {
        LogBuildFailure("Couldn't create Data, cleaning up..", 24);
        return;
    }
    m_old = Build<OldCMConn>(2, m_data);
    if (!m_old) {
        LogBuildFailure("Couldn't create OldCMConn, cleaning up..", 33);
        delete m_data;
        m_data = nullptr;
        return;
    }
    m_new = Build<NewCMConn>(3, m_data);
    if (!m_new) {
        LogBuildFailure("Couldn't create NewCMConn, cleaning up..", 42);
        delete m_old;
        m_old = nullptr;
        delete m_data;
        m_data = nullptr;
        return;
    }
    // Reached only with the three parts in place; methods that find this set use the pointers
    // without checking them.
    m_valid = 1;
}

TallisImpl::~TallisImpl()
{
    m_valid = 0;
    // A failed build leaves no record to clear, while the deletes below accept null.
    if (m_data)
        m_data->Clear();
    // The connections only keep the record's address; they read it no more.
    delete m_data;
    m_data = nullptr;
    delete m_new;
    m_new = nullptr;
    delete m_old;
    m_old = nullptr;
}

bool TallisImpl::IsInstalled()
{
    return Guarded("IsInstalled", false, [&] {
        if (!m_valid)
            return false;
        if (m_new->IsInstalled()) {
            SDLogPPInfo("TallisImpl::IsInstalled() NEW CaseMap is installed");
            return true;
        }
        if (m_old->IsInstalled()) {
            SDLogPPInfo("TallisImpl::IsInstalled() OLD CaseMap is installed");
            return true;
        }
        SDLogPPInfo("TallisImpl::IsInstalled() Neither NEW nor OLD CaseMap is installed");
        return false;
    });
}

// The answer is the older connection's alone. A repeated call returns false once that one is
// connected, but still retries the current one if it is down.
bool TallisImpl::Connect()
{
    return Guarded("Connect", false, [&] {
        if (!m_valid)
            return false;
        if (!m_new->IsConnected())
            m_new->Connect();
        if (m_old->IsConnected())
            return false;
        return m_old->Connect();
    });
}

bool TallisImpl::IsConnected()
{
    return Guarded("IsConnected", false, [&] {
        return m_valid && m_old->IsConnected();
    });
}

bool TallisImpl::Disconnect()
{
    return Guarded("Disconnect", false, [&] {
        if (!m_valid)
            return false;
        // Both results are taken before they are combined; a direct && would skip the older
        // connection when the current one answers false.
        const bool current = m_new->Disconnect();
        const bool older = m_old->Disconnect();
        return current && older;
    });
}

bool TallisImpl::ensureCaseOpen()
{
    // The older connection answers this even when the current one will do the transfer, so without
    // it no case counts as open.
    if (m_old->QueryCMAnyCaseOpen())
        return true;
    // An empty prompt function counts as Cancel; calling it would throw.
    if (!Prompt() || !Prompt()(m_data->GetOwner(), "There is no case open in CaseMap. Click OK when you have opened a case.",
                               m_data->Get(0)))
        return false;
    // OK is checked against CaseMap rather than believed, and there is no second prompt.
    return m_old->QueryCMAnyCaseOpen();
}

bool TallisImpl::Transfer(unsigned char mode)
{
    return Guarded("Transfer", false, [&] {
        if (!m_valid || !ensureCaseOpen())
            return false;
        // With both connected only the current one transfers. The mode goes no further than that;
        // the older transfer takes none.
        if (m_new->IsConnected())
            return m_new->Transfer(mode);
        if (m_old->IsConnected())
            return m_old->Transfer();
        return false;
    });
}

bool TallisImpl::TransferOld()
{
    return Guarded("TransferOld", false, [&] {
        if (!m_valid || !ensureCaseOpen())
            return false;
        return m_old->IsConnected() && m_old->Transfer();
    });
}

// The text is a new array the caller takes over; null means no valid object, no open case, no
// connection or a failure.
char* TallisImpl::GetVersion()
{
    return Guarded("GetVersion", static_cast<char*>(nullptr), [&]() -> char* {
        if (!m_valid || !ensureCaseOpen())
            return nullptr;
        if (m_new->IsConnected())
            return NewText(m_new->queryCMVersion());
        if (m_old->IsConnected())
            return NewText("Unknown");
        return nullptr;
    });
}

bool TallisImpl::GetIssueList(char** issues)
{
    return Guarded("GetIssueList", false, [&] {
        if (!m_valid || !ensureCaseOpen())
            return false;
        // True tells that a case is open, not that a list was written: a null argument is
        // accepted, and the list itself can be null.
        if (m_old->IsConnected() && issues)
            *issues = m_old->QueryCMIssueList();
        return true;
    });
}

bool TallisImpl::SetOldFileViewer(const char* name, const char* program, const char* text4, const char* text5,
                                  const char* text6)
{
    return Guarded("SetOldFileViewer", false, [&] {
        if (!m_data)
            return false;
        // Slot 2 is shared with SetFileViewerScript, so the later viewer name wins. Null or empty
        // text keeps what a slot held before.
        m_data->Set(2, name);
        m_data->Set(3, program);
        m_data->Set(4, text4);
        m_data->Set(5, text5);
        m_data->Set(6, text6);
        return true;
    });
}

bool TallisImpl::SetFileViewerScript(const char* name, const char* text7, const char* text8, const char* text9)
{
    return Guarded("SetFileViewerScript", false, [&] {
        if (!m_data)
            return false;
        m_data->Set(2, name);
        m_data->Set(7, text7);
        m_data->Set(8, text8);
        m_data->Set(9, text9);
        return true;
    });
}

bool TallisImpl::SetFact(const char* date, const char* fact)
{
    return Guarded("SetFact", false, [&] {
        if (!m_data)
            return false;
        m_data->Set(18, date);
        m_data->Set(17, fact);
        return true;
    });
}

bool TallisImpl::SetSource(const char* t19, const char* issues, const char* t21, const char* t22, const char* t23,
                           const char* t24, const char* t25, const char* t26, const char* t27, const char* t28,
                           const char* t29, const char* name)
{
    return Guarded("SetSource", false, [&] {
        if (!m_data)
            return false;
        const char* texts[] = {t19, issues, t21, t22, t23, t24, t25, t26, t27, t28, t29, name};
        // The array order is the slot order: t19 goes to 19, issues to 20 and name, at index 11,
        // to 30.
        for (int i = 0; i < 12; ++i)
            m_data->Set(19 + i, texts[i]);
        return true;
    });
}

bool TallisImpl::SetLinkedApplication(const char* name, const char* text1, TallisWindow owner)
{
    return Guarded("SetLinkedApplication", false, [&] {
        if (!m_data)
            return false;
        // Slot 0 is also the caption of the open-case prompt.
        m_data->Set(0, name);
        m_data->Set(1, text1);
        m_data->SetOwner(owner);
        return true;
    });
}

bool TallisImpl::SetLinkedObject(const char* t10, const char* t11, const char* t12, const char* t13, const char* t14,
                                 const char* t15, const char* description)
{
    return Guarded("SetLinkedObject", false, [&] {
        if (!m_data)
            return false;
        const char* texts[] = {t10, t11, t12, t13, t14, t15, description};
        // Slots 10 to 16, with the description last in 16.
        for (int i = 0; i < 7; ++i)
            m_data->Set(10 + i, texts[i]);
        return true;
    });
}

}  // namespace tallis
