// The small modal progress dialog with a Cancel button that the realtime
// user-interface controller shows while it connects or works: the generic
// progress dialog with the realtime status-dialog operations on top. Its
// own cancel flag is the one Advance and IsCancelled answer, so that a
// dialog reused after a cancel starts afresh at Reset.
//
// Threads: the user-interface thread.
#pragma once

#include "caselib/realtime/rtstatusdlg.h"
#include "widgets/progressdlg.h"

#include <cstdint>
#include <string>

class CQVProgress : public CGenericProgress, public IQVRTStatusDlg {
public:
    // The message-pump filters of the progress dialogs: paint messages only
    // (the removal flag with the paint filter), or every message.
    static constexpr uint32_t kPumpPaintOnly = 0x200001;
    static constexpr uint32_t kPumpAll = 1;

    explicit CQVProgress(QWidget* parent = nullptr);
    ~CQVProgress() override;

    void Reset() override;
    void SetMessage(const std::string& text) override;
    // On the bar's range; above 100 is ignored.
    void SetPercentage(int32_t percent) override;
    void HideBar() override;
    void Start(const std::string& caption, int32_t range) override;
    bool Advance(int32_t value) override;
    void SetPumpFilter(uint32_t flags) override;
    // The dialog's top-left corner goes to the centre of the main window.
    void ShowDialog() override;
    void CloseDialog() override;
    void ShowCancelButton(bool show) override;
    // Runs the pending events first (user input only for the dialog itself
    // while the filter is paint-only), so that a press of its button counts.
    bool IsCancelled() override;
    void SetCancelText(const std::string& text) override;

    bool OnInitDialog() override;
    // The button and Escape mark the dialog cancelled until the next Reset;
    // the dialog stays up until its owner closes it.
    void OnCancel() override;

    // The process-wide pump filter of the progress dialogs.
    static uint32_t GetPumpFilter();

private:
    bool m_bCancelled = false;
};
