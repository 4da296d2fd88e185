// CTXRepaginatePage ("Advanced Repagination", template 205): how the
// converted transcript is rewritten before the second confirmation page:
// reformatted to another number of lines per page (and rewrapped), the New
// York style header line inserted or discarded, pages kept as they are, the
// first page renumbered. Next checks the choices, stores them, fills the
// wizard's repagination record and writes the repaginated transcript
// (CTXImportWizard::Repaginate); Back from the second confirmation page
// deletes that transcript.
//
// Settings (directly under the library's root): "Repaginate",
// "RepaginateLines", "Rewrap", "RewrapChars", "DiscardLineOne",
// "PreserveMode", "StartIgnore", "EndIgnore", read when the page window is
// made and written together by Next; a save that fails keeps the page and
// says so, and nothing is repaginated.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/txwizpage.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

inline constexpr int kIdRepSetFirstPage = 1063;
inline constexpr int kIdRepFirstPage = 1000;
inline constexpr int kIdRepReformat = 1051;
inline constexpr int kIdRepLines = 1012;
inline constexpr int kIdRepLinesLabel = 1060;
inline constexpr int kIdRepRewrap = 1052;
inline constexpr int kIdRepChars = 1013;
inline constexpr int kIdRepCharsLabel = 1187;
inline constexpr int kIdRepNewYork = 1011;
inline constexpr int kIdRepPreserve = 1061;
inline constexpr int kIdRepPreserveFirst = 1183;
inline constexpr int kIdRepPreserveUnnumbered = 1184;
inline constexpr int kIdRepStartIgnore = 1003;
inline constexpr int kIdRepAndLast = 1185;
inline constexpr int kIdRepEndIgnore = 1004;
inline constexpr int kIdRepPagesLabel = 1186;

// The page's strings (resource numbers beside them).
inline constexpr const char* kRepInsertNewYork =                       // 70
    "Insert New &York style numbered header line as a blank line 1 on each page.";
inline constexpr const char* kRepDiscardNewYork =                      // 72
    "&Line 1 on each page is a New York-style numbered header line.  Discard it from the transcript.";
inline constexpr const char* kRepNoOptions =                           // 74
    "No options are checked.  To continue without repaginating, please press Back, and uncheck the advanced "
    "repagination option.";
inline constexpr const char* kRepShorten =                             // 75
    "Removing line one without reformatting will shorten each transcript page from %1 to %2 lines.";
inline constexpr const char* kRepLengthen =                            // 76
    "Inserting a blank line one without reformatting will lengthen each transcript page from %1 to %2 lines.";
inline constexpr const char* kRepNonZeroStart =                        // 77
    "Please enter a non-zero number as the new starting page number.";
inline constexpr const char* kRepBadStartPages =                       // 78
    "Please enter a valid number of starting pages to exclude from the repagination.";
inline constexpr const char* kRepBadEndPages =                         // 79
    "Please enter a valid number of ending pages to exclude from the repagination.";
inline constexpr const char* kRepBadLines = "Please enter a valid number of lines per page.";        // 91
inline constexpr const char* kRepBadChars = "Please enter a valid number of characters per line.";   // 92

class CTXRepaginatePage : public CTXWizPage {
    Q_OBJECT
public:
    explicit CTXRepaginatePage(bool update);
    ~CTXRepaginatePage() override;

    // Once, when the page window is made: the stored choices shown.
    bool InitPage() override;
    bool OnNextEntry() override;
    bool OnNext() override;
    // Back from the second confirmation page: the repaginated transcript
    // goes.
    bool OnBackTo() override;
    bool OnBack() override { return true; }
    bool OnHelp() override;

    // The click rules.
    void ApplyReformatRule();
    void ApplyRewrapRule();
    void ApplyFirstPageRule();
    void ApplyPreserveRule();
    void OnPreserveFirstClicked();
    void OnPreserveUnnumberedClicked();

    // The wizard's lines per page when the page window was made.
    int32_t GetSavedLines() const { return m_nSavedLines; }

protected:
    bool CreateControls() override;

private:
    // Enables the four controls of the kept first and last pages.
    void EnablePageCounts(bool enabled);

    QCheckBox* m_setFirstPage = nullptr;
    QLineEdit* m_firstPage = nullptr;
    QCheckBox* m_reformat = nullptr;
    QComboBox* m_lines = nullptr;
    QLabel* m_linesLabel = nullptr;
    QCheckBox* m_rewrap = nullptr;
    QComboBox* m_chars = nullptr;
    QLabel* m_charsLabel = nullptr;
    QCheckBox* m_newYork = nullptr;
    QCheckBox* m_preserve = nullptr;
    QRadioButton* m_preserveFirst = nullptr;
    QRadioButton* m_preserveUnnumbered = nullptr;
    QLineEdit* m_startIgnore = nullptr;
    QLabel* m_andLast = nullptr;
    QLineEdit* m_endIgnore = nullptr;
    QLabel* m_pagesLabel = nullptr;
    int32_t m_nSavedLines = 25;
};
