// The other pages of the page-setup sheets: the word index and its
// numbering, the annotations of transcripts and exhibits, and the scaling
// page. They follow the base and the rules of pagesetuppages.h.
//
// Threads: the user-interface thread.
#pragma once

#include "print/ui/pagesetuppages.h"

class CWordIndexPS;
class IAnnotationIssueSource;

// "Word Index" ("Words" for the dictionary report): columns, font, hits,
// separate lines, page numbering.
class CWordIndexPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4007;
    enum : int {
        kIdColumns = 6739,
        kIdFont = 6822,
        kIdSize = 6823,
        kIdHits = 6944,
        kIdSeparate = 6945,
        kIdAutomatic = 6820,
        kIdStartAt = 6821,
        kIdStartEdit = 6816,
    };

    CWordIndexPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType, bool alternateForm);
    void Store() override;
    // The largest size a column count allows: 12 up to 7 columns, 10 for 8,
    // 7 for 9 and 10.
    static int32_t MaxPitchForColumns(int32_t columns);

    int32_t m_columns, m_pitch, m_numbering;
    std::string m_font;
    bool m_hits, m_separate;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    CWordIndexPS* WordIndexSetup() const;
    int m_printType;
    bool m_alternateForm;
};

// "Numbering" of the word index: the page-number part of the numbering
// page.
class CWINumberingPage : public CNumberingPage {
public:
    static constexpr uint32_t kHelpTopic = 4009;
    CWINumberingPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType);
};

// "Annotations": whether and how annotations print.
class CAnnotationPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4002;
    enum : int {
        kIdDisplay = 7006,
        kIdQuickMarks = 7007,
        kIdNoIssues = 7008,
        kIdMode = 7009,
        kIdFooter = 7010,
        kIdSelectIssues = 6898,
    };
    // The display modes by their numbers.
    static constexpr const char* kModeTexts = "Highlight|Individual borders|Combined borders|Bold";
    static constexpr int32_t kModeHighlight = 0;
    static constexpr int32_t kModeBold = 3;

    CAnnotationPage(CBasePS* setup, CTxPageSetupSheet* sheet, bool alternateForm, bool exhibitForm,
                    IAnnotationIssueSource* source);
    void Store() override;
    // The condensed page's footer layout: on also turns the display on.
    void SetFooterDisplay(bool on);
    bool IsFooterDisplayOn() const { return m_display != 0 && m_footer != 0; }
    bool IsFooterOptionShown() const { return m_footerShown; }
    void OnSelectIssues();

    int32_t m_display, m_mode, m_quickMarks, m_noIssues, m_footer;
    std::vector<int32_t> m_issues;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateEnabling();
    void OnDisplayChanged();
    bool m_alternateForm;
    bool m_exhibitForm;
    bool m_footerShown;
    IAnnotationIssueSource* m_source;
};

// "Scaling": best fit, normal size or a zoom of 10 % to 650 %.
class CScalingPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4008;
    enum : int {
        kIdBestFit = 6991,
        kIdNormal = 6992,
        kIdZoom = 6993,
        kIdZoomList = 6994,
    };
    static constexpr int32_t kMinZoom = 10;
    static constexpr int32_t kMaxZoom = 650;

    CScalingPage(CBasePS* setup, CTxPageSetupSheet* sheet);
    void Store() override;

    int32_t m_zoom;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateEnabling();
};
