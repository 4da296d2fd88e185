// The two advanced pages of a plain-text import, shown when the layout page's
// "Advanced options" is ticked. CTXAdvancedPage1 (template 351) tells where
// the file's line numbers are missing; CTXAdvancedPage2 (template 352) how
// page numbers, headers and footers are treated, and its Next converts the
// file. Both read and write the wizard's layout fields.
//
// Settings written (directly under the library's root; the layout page
// reads them back): "CountNonLineNumPages" by the first page, "KeepHdrFtr"
// and "IncludeFooters" by the second. A save that fails keeps the page and
// says so.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/txwizpage.h"

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

inline constexpr int kIdAdvNoLineNumbers = 1365;
inline constexpr int kIdAdvFirstPages = 1366;
inline constexpr int kIdAdvFirstPagesCount = 1367;
inline constexpr int kIdAdvExclude = 1368;
inline constexpr int kIdAdvLastPage = 1369;
inline constexpr int kIdAdvLastPageNumber = 1370;
inline constexpr int kIdAdvApplyLineNumbers = 1371;
inline constexpr int kIdAdvFirstPagesLabel = 1381;

inline constexpr int kIdAdvPageNumbersPresent = 1372;
inline constexpr int kIdAdvPageNumbersAbsent = 1373;
inline constexpr int kIdAdvPageNumbersFromFirst = 1374;
inline constexpr int kIdAdvKeepHeaders = 1380;
inline constexpr int kIdAdvFooterIsText = 1376;

inline constexpr const char* kAdvNeedInitialPages =
    "Please enter a value for the number of initial pages without line numbers.";
inline constexpr const char* kAdvNeedLastPage = "Please enter the number of the last page with line numbers.";

class CTXAdvancedPage1 : public CTXWizPage {
    Q_OBJECT
public:
    explicit CTXAdvancedPage1(bool update);
    ~CTXAdvancedPage1() override;

    // Once, when the page window is made: the wizard's fields shown.
    bool InitPage() override;
    bool OnNextEntry() override { return true; }
    bool OnBackTo() override { return true; }
    bool OnBack() override { return true; }
    bool OnNext() override;
    bool OnHelp() override;
    bool UpdateData(bool save) override;

    // The click rules of 1365, 1366 and 1369.
    void OnNoLineNumbersClicked();
    void OnFirstPagesClicked();
    void OnLastPageClicked();

protected:
    bool CreateControls() override;

private:
    // Check values of 1371, 1368, 1366, 1369, 1365 and the edits' numbers.
    bool m_bApply = false;
    bool m_bExclude = false;
    bool m_bFirstPages = false;
    bool m_bLastPage = false;
    bool m_bNoLineNumbers = false;
    int32_t m_nFirstPages = 0;
    int32_t m_nLastPage = 0;
};

class CTXAdvancedPage2 : public CTXWizPage {
    Q_OBJECT
public:
    explicit CTXAdvancedPage2(bool update);
    ~CTXAdvancedPage2() override;

    bool InitPage() override;
    bool OnNextEntry() override;
    bool OnBackTo() override;
    bool OnBack() override { return true; }
    // Takes the choices, stores two of them and converts the file.
    bool OnNext() override;
    bool OnHelp() override;
    bool UpdateData(bool save) override;

protected:
    bool CreateControls() override;

private:
    int32_t m_nPageNumbers = 0;  // the radio group 1372..1374
    bool m_bKeepHeaders = true;
    bool m_bFooterIsText = true;
};
