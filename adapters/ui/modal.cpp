#include "adapters/ui/modal.h"

#include "util/ui/dialogfit.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

namespace {

ModalHook& Hook()
{
    static ModalHook hook;
    return hook;
}

int ReportOnThisThread(const std::string& text, unsigned style)
{
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, style);
    RunModal(*box);
    return ReportBoxAnswer(*box, style);
}

}  // namespace

ModalHook SetModalHook(ModalHook hook)
{
    ModalHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

int RunModal(QDialog& dialog)
{
    // Sized by what it shows, within the screen, over its owner: every
    // dialog and box of the program is placed here.
    FitDialogToScreen(dialog);
    CFitDialogOnShow fitAgain(dialog);
    if (Hook())
        return Hook()(dialog);
    return dialog.exec();
}

SDReportHook InstallModalReportHook()
{
    return SetSDReportHook([](const std::string& text, unsigned style) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr || qobject_cast<QApplication*>(app) == nullptr)
            return ShowReportBox(text, style);  // its log and stderr form
        if (QThread::currentThread() == app->thread())
            return ReportOnThisThread(text, style);
        int answer = kIdOk;
        QMetaObject::invokeMethod(
            app, [&] { answer = ReportOnThisThread(text, style); }, Qt::BlockingQueuedConnection);
        return answer;
    });
}
