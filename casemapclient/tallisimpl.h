// TallisImpl: the client object behind ITallis, with its transfer record and
// the two CaseMap connections over it.
#pragma once

#include "casemapclient/cmdata.h"
#include "casemapclient/itallis.h"
#include "casemapclient/newcmconn.h"
#include "casemapclient/oldcmconn.h"

#include <functional>

namespace tallis {

// Asks the user to open a case in CaseMap: true for OK, false for Cancel.
using CasePrompt = std::function<bool(TallisWindow owner, const QVFC::LString& text, const QVFC::LString& caption)>;

// The message box of the host's Qt application; Cancel when the host has
// none.
bool ShowCasePrompt(TallisWindow owner, const QVFC::LString& text, const QVFC::LString& caption);

class TallisImpl final : public ITallis {
public:
    TallisImpl();
    ~TallisImpl();
    TallisImpl(const TallisImpl&) = delete;
    TallisImpl& operator=(const TallisImpl&) = delete;

    bool IsInstalled() override;
    bool Connect() override;
    bool IsConnected() override;
    bool Disconnect() override;
    bool Transfer(unsigned char mode) override;
    bool TransferOld() override;
    char* GetVersion() override;
    bool GetIssueList(char** issues) override;
    bool SetOldFileViewer(const char* name, const char* program, const char* text4, const char* text5,
                          const char* text6) override;
    bool SetFileViewerScript(const char* name, const char* text7, const char* text8, const char* text9) override;
    bool SetFact(const char* date, const char* fact) override;
    bool SetSource(const char* t19, const char* issues, const char* t21, const char* t22, const char* t23,
                   const char* t24, const char* t25, const char* t26, const char* t27, const char* t28,
                   const char* t29, const char* name) override;
    bool SetLinkedApplication(const char* name, const char* text1, TallisWindow owner) override;
    bool SetLinkedObject(const char* t10, const char* t11, const char* t12, const char* t13, const char* t14,
                         const char* t15, const char* description) override;

    // The prompt the object shows; the message box unless replaced.
    static CasePrompt& Prompt();
    // Which part of building the object fails, for tests (0: none; 1 to 3:
    // the record, the older, the current connection).
    static int& FailBuildStep();

private:
    bool ensureCaseOpen();

    int m_valid = 0;
    CMData* m_data = nullptr;
    OldCMConn* m_old = nullptr;
    NewCMConn* m_new = nullptr;
};

}  // namespace tallis
