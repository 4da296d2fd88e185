// The small modal progress dialog with a Cancel button that the realtime
// user-interface controller shows while it connects or works: the generic
// progress dialog with the realtime status-dialog operations on top.
//
// Threads: the user-interface thread.
#pragma once

#include "shell/dialogs/progressdlg.h"

#include <cstdint>
#include <string>

class IQVRTStatusDlg {
public:
    virtual ~IQVRTStatusDlg() = default;
    virtual void Reset() = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetPercentage(int32_t percent) = 0;
    virtual void HideBar() = 0;
    virtual void Start(const std::string& caption, int32_t range) = 0;
    virtual bool Advance(int32_t value) = 0;
    virtual void SetPumpFilter(uint32_t flags) = 0;
    virtual void ShowDialog() = 0;
    virtual void CloseDialog() = 0;
    virtual void ShowCancelButton(bool show) = 0;
    virtual bool IsCancelled() = 0;
    virtual void SetCancelText(const std::string& text) = 0;
};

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
    void SetPercentage(int32_t percent) override;
    void HideBar() override;
    void Start(const std::string& caption, int32_t range) override;
    bool Advance(int32_t value) override;
    void SetPumpFilter(uint32_t flags) override;
    void ShowDialog() override;
    void CloseDialog() override;
    void ShowCancelButton(bool show) override;
    bool IsCancelled() override { return m_bCancelled; }
    void SetCancelText(const std::string& text) override;

    bool OnInitDialog() override;

    // The process-wide pump filter of the progress dialogs.
    static uint32_t GetPumpFilter();

private:
    bool m_bCancelled = false;
};
