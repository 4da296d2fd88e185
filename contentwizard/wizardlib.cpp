// libwizard.so's own unit: the library is its core (core/) and the wizards'
// windows (ui/), both linked whole.
#include "contentwizard/wizard_export.h"

#include "base/sdexception.h"
#include "adapters/ui/modal.h"
#include "util/messagebox.h"
#include "util/ui/messagebox.h"

#include <QApplication>
#include <QThread>

namespace {

// The library's own box, for a host that installed no report hook: its
// windows' messages and questions must reach the user all the same. Away
// from the user-interface thread, or without a widget application, the
// report goes where the base kit puts it.
int ShowLibraryBox(const std::string& text, unsigned type)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread())
        return SDShowReport(text, type);
    std::unique_ptr<QMessageBox> box = CreateReportBox(text, type, QApplication::activeWindow());
    RunModal(*box);
    return ReportBoxAnswer(*box, type);
}

// Set when the library is loaded; it touches only the library's own copy of
// the utility library, never the process-wide report hook.
[[maybe_unused]] const bool g_ownBoxes = (SetMessageBoxFallback(&ShowLibraryBox), true);

}  // namespace
