// The shell's small modal dialogs: go to page (8151), zoom by percentage
// with two presets (9171) and zoom by a list of percentages (771). Each
// runs through the modal hook (CDialog::DoModal).
//
// Zoom percentages are kept from 10 to 1000 whatever is typed: a zoom of 0
// or less would give empty fonts and divisions by zero further on.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/modal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <initializer_list>
#include <string>
#include <vector>

class QBoxLayout;
class QPushButton;

inline constexpr int kMinZoomPercent = 10;
inline constexpr int kMaxZoomPercent = 1000;
int ClampZoomPercent(int percent);

// The framework's range message of an integer field.
std::string IntegerRangeMessage(int minimum, int maximum);

// A right-aligned row of push buttons, each ending the dialog with its id
// (the window id as well); the first is the default.
struct DialogButton {
    int id;
    const char* text;
};
std::vector<QPushButton*> AddDialogButtonRow(QDialog* dialog, QBoxLayout* layout,
                                             std::initializer_list<DialogButton> buttons);

class CGoToPageDlg : public CDialog {
public:
    static constexpr int kIdd = 8151;
    static constexpr int kIdcNumber = 9000;

    explicit CGoToPageDlg(QWidget* parent = nullptr);

    void SetRange(int page, int minimum, int maximum);
    int GetPage() const { return m_nPage; }

    QLineEdit* NumberEdit() const { return m_pEdit; }

    // Checks the number: outside the range (or not a number) the message is
    // shown and the dialog stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_pEdit;
    int m_nPage = 1;
    int m_nMin = 1;
    int m_nMax = 1;
};

class CZoomDialog : public CDialog {
public:
    static constexpr int kIdd = 9171;
    static constexpr int kIdc200 = 9093;
    static constexpr int kIdc100 = 9094;
    static constexpr int kIdcPercent = 9095;
    static constexpr int kIdcSpin = 9098;

    explicit CZoomDialog(int percent, QWidget* parent = nullptr);

    int GetPercentage() const { return m_nPercent; }
    // 0 for 200%, 1 for 100%, -1 for neither.
    int GetRadioChoice() const { return m_nRadio; }

    QSpinBox* PercentBox() const { return m_pSpin; }
    QRadioButton* Button200() const { return m_p200; }
    QRadioButton* Button100() const { return m_p100; }

    void accept() override;

private:
    static int RadioFor(int percent);
    void OnPreset(int percent);
    void OnPercentChanged(int value);
    void RefreshRadios();

    QRadioButton* m_p200;
    QRadioButton* m_p100;
    QSpinBox* m_pSpin;
    int m_nPercent;
    int m_nRadio;
};

class CBasicZoomDialog : public CDialog {
public:
    static constexpr int kIdd = 771;
    static constexpr int kIdcZoom = 7040;
    static constexpr int kPresets[] = {25, 50, 75, 100, 200, 400};

    explicit CBasicZoomDialog(int percent, QWidget* parent = nullptr);

    // From 10 to 1000.
    int GetPercentage() const { return ClampZoomPercent(m_nPercent); }
    QComboBox* ZoomBox() const { return m_pCombo; }

    void accept() override;

private:
    // The combo's text with every "%" removed, as an integer (0 when it is
    // none).
    int ReadPercentage() const;
    void OnEditChanged(const QString& text);

    QComboBox* m_pCombo;
    int m_nPercent;
    bool m_bRewriting = false;
};
