// The one modal hook: every dialog and every message box of the program
// runs through RunModal, so tests script the answers in one place.
// InstallModalReportHook makes the base kit's reports (SDShowReport: the
// exception boxes, the utility library's messages) run as util/ui's report
// box through this hook as well.
//
// Threads: the user-interface thread; a report from another thread waits
// for the user-interface thread (blocking queued call).
#pragma once

#include "base/sdexception.h"
#include "adapters/ui/window.h"

#include <QDialog>

#include <functional>

// Answers the dialog's result (QDialog::Accepted, a message box's button,
// ...): the hook's answer when one is set, else the dialog's exec().
using ModalHook = std::function<int(QDialog& dialog)>;
ModalHook SetModalHook(ModalHook hook);
int RunModal(QDialog& dialog);

// A dialog window with a message map; DoModal runs it through the hook.
class CDialog : public TWnd<QDialog> {
public:
    using TWnd<QDialog>::TWnd;
    int DoModal() { return RunModal(*this); }
};

// The report hook installed before is answered.
SDReportHook InstallModalReportHook();

// Sets a modal hook for a scope and puts the one before back after it.
class CScopedModalHook {
public:
    explicit CScopedModalHook(ModalHook hook) : m_old(SetModalHook(std::move(hook))) {}
    ~CScopedModalHook() { SetModalHook(std::move(m_old)); }
    CScopedModalHook(const CScopedModalHook&) = delete;
    CScopedModalHook& operator=(const CScopedModalHook&) = delete;

private:
    ModalHook m_old;
};
