// Driving the repository dialogs offscreen: every modal run goes to a
// script that gets the dialog shown (its initialisation done) and presses
// its buttons; every message box is recorded and answered.
#pragma once

#include "base/sdexception.h"
#include "adapters/ui/modal.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace caseopentest {

class DialogDriver {
public:
    using Script = std::function<void(QDialog& dialog)>;

    DialogDriver()
        : m_hook([this](QDialog& dialog) {
              dialog.show();
              if (m_scripts.empty()) {
                  ADD_FAILURE() << "no script for " << dialog.windowTitle().toStdString();
                  dialog.reject();
              } else {
                  Script script = std::move(m_scripts.front());
                  m_scripts.erase(m_scripts.begin());
                  script(dialog);
              }
              // A script that leaves the dialog open cancels it.
              if (dialog.isVisible())
                  dialog.reject();
              ++m_runs;
              return dialog.result();
          })
    {
        m_oldReport = SetSDReportHook([this](const std::string& text, unsigned style) {
            messages.push_back(text);
            styles.push_back(style);
            if (answers.empty())
                return 1;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }
    ~DialogDriver() { SetSDReportHook(m_oldReport); }
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    void Then(Script script) { m_scripts.push_back(std::move(script)); }
    int Runs() const { return m_runs; }
    size_t Pending() const { return m_scripts.size(); }

    std::vector<std::string> messages;
    std::vector<unsigned> styles;
    // Answers of the message boxes in turn; 1 (OK) when none is left.
    std::vector<int> answers;

private:
    std::vector<Script> m_scripts;
    int m_runs = 0;
    CScopedModalHook m_hook;
    SDReportHook m_oldReport;
};

template <class T>
T& As(QDialog& dialog)
{
    T* typed = dynamic_cast<T*>(&dialog);
    if (typed == nullptr)
        throw std::runtime_error("unexpected dialog " + dialog.windowTitle().toStdString());
    return *typed;
}

inline void Click(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void Type(QLineEdit* edit, const char* text)
{
    edit->clear();
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

}  // namespace caseopentest
