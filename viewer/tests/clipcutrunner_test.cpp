// The program runs clip cuts under the long-process dialog: the job's text
// is shown and the dialog's Cancel reaches the job.
#include "viewer/appservices.h"

#include "adapters/ui/modal.h"
#include "shell/longprocess.h"
#include "video/ui/videoservices.h"
#include "video/videoclipcut.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// Never reports its end, so a run can finish only through a cancel, which the counter records.
class CEndlessJob : public ILongProcess {
public:
    bool Start() override { return true; }
    bool WaitForCompletion(bool& succeeded) override
    {
        succeeded = true;
        return false;
    }
    void Cancel() override { ++cancels; }
    std::string GetDescription() const override { return "Creating video clip..."; }
    int cancels = 0;
};

TEST(ClipCutRunner, CutsRunUnderTheLongProcessDialog)
{
    // Installs the runner under test. The built-in one would poll this job without end.
    StartVideoServices();
    std::string shown;
    {
        CScopedModalHook hook([&](QDialog& dialog) {
            auto* progress = dynamic_cast<CLongProcessDlg*>(&dialog);
            if (progress == nullptr)
                return int(QDialog::Rejected);
            progress->show();
            shown = progress->Text()->text().toStdString();
            // Stands in for the user's Cancel; the result it leaves is handed back as the answer
            // of the modal run.
            progress->reject();
            return progress->result();
        });
        CEndlessJob job;
        EXPECT_EQ(RunLongProcess(job), CLongProcessDlg::kCancelled);
        EXPECT_EQ(job.cancels, 1);
    }
    EXPECT_EQ(shown, "Creating video clip...");
    // The runner and the services are global to the process, so both are reset for the tests that
    // follow.
    SetLongProcessRunner({});
    SetVideoServices(nullptr);
}

}  // namespace
