// The window an exchange package's extraction shows, over Qt: a modeless
// dialog owned by the extraction's owner window (the wizard's), with the
// caption, a message line, a detail line and a bar. Each change lets
// pending painting through, so the window follows the extraction.
//
// Threads: the user-interface thread.
#pragma once

#include "import/converters/converters.h"

#include <QPointer>

class QDialog;
class QLabel;
class QProgressBar;

class CExtractProgressUI : public IExtractProgress {
public:
    CExtractProgressUI();
    ~CExtractProgressUI() override;

    void Begin(void* owner, const std::string& caption, int32_t range, const std::string& message,
               const std::string& detail) override;
    void SetPosition(int32_t position) override;
    void SetDetail(const std::string& detail) override;
    void End() override;

    // The window while one is shown (for tests).
    QDialog* Window() const { return m_window.data(); }

private:
    void Pump();

    QPointer<QDialog> m_window;
    QLabel* m_message = nullptr;
    QLabel* m_detail = nullptr;
    QProgressBar* m_bar = nullptr;
};

// Installs one process-wide CExtractProgressUI (SetExtractProgress) and
// answers it.
CExtractProgressUI& InstallExtractProgressUI();
