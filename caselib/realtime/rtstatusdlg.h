// The dialogs the realtime pieces show, as they use them; the program makes
// them (through the controller's user interface) over its main window.
//
// IQVRTStatusDlg: the controller's status dialog, one for the process, made
// on first request; the internet feed shows it while it connects,
// disconnects and takes in buffered text. IRtProgressDialog: the server
// road's connection-lost dialog with its running bar and Cancel button.
//
// Threads: both are made, used and deleted on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

class IQVRTStatusDlg {
public:
    virtual ~IQVRTStatusDlg() = default;
    // Paint-only pumping, message cleared, button "Cancel", progress 0, not
    // cancelled.
    virtual void Reset() = 0;
    virtual void SetMessage(const std::string& text) = 0;
    virtual void SetPercentage(int32_t percent) = 0;
    virtual void HideBar() = 0;
    virtual void Start(const std::string& caption, int32_t range) = 0;
    // False once cancelled.
    virtual bool Advance(int32_t value) = 0;
    virtual void SetPumpFilter(uint32_t flags) = 0;
    virtual void ShowDialog() = 0;
    virtual void CloseDialog() = 0;
    virtual void ShowCancelButton(bool show) = 0;
    // Lets the dialog's pending events run, then answers whether its button
    // was pressed since the last Reset.
    virtual bool IsCancelled() = 0;
    virtual void SetCancelText(const std::string& text) = 0;
};

class IRtProgressDialog {
public:
    // Deleting the dialog closes it.
    virtual ~IRtProgressDialog() = default;
    // A negative range gives a running (marquee) bar.
    virtual void Start(const std::string& caption, int32_t range) = 0;
    virtual void SetMessage(const std::string& text) = 0;
};
