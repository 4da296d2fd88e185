// CTXLayoutPage ("Import Details", template 334): the layout of a plain-text
// source. On entry it measures the file (first and second page number,
// lines per page, pages without line numbers) and proposes the values; the
// user corrects them or asks for the advanced pages; Next converts the file
// into the working transcript unless the advanced pages come first. Back
// from the page after it asks before the conversion is thrown away.
//
// Settings (directly under the library's root): "KeepHdrFtr",
// "CountNonLineNumPages" and "IncludeFooters" read on the first entry,
// "AssumeDosASCII" on each analysis; the advanced pages write the first
// three.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/txwizpage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Control ids and texts of the template.
inline constexpr int kIdLayoutStartPage = 1016;
inline constexpr int kIdLayoutSecondPage = 1004;
inline constexpr int kIdLayoutLines = 1115;
inline constexpr int kIdLayoutAdvanced = 1363;
inline constexpr int kIdLayoutNote = 1364;
inline constexpr const char* kLayoutNoLineNumbersNote =
    "Some pages do not have line numbers. Please make the necessary selections\non the subsequent wizard page.";

class CTXLayoutPage : public CTXWizPage {
    Q_OBJECT
public:
    explicit CTXLayoutPage(bool update);
    ~CTXLayoutPage() override;

    bool InitPage() override;
    // The analysis; false (the message shown) when the file cannot be read
    // or measured.
    bool OnNextEntry() override;
    bool OnNext() override;
    bool OnBackTo() override;
    bool OnBack() override;
    bool OnHelp() override;
    bool UpdateData(bool save) override;

protected:
    bool CreateControls() override;

private:
    QLineEdit* m_startPage = nullptr;
    QComboBox* m_lines = nullptr;
    QLineEdit* m_secondPage = nullptr;
    QCheckBox* m_advanced = nullptr;
    QLabel* m_note = nullptr;
};
