// The pages of the page-setup sheets (pagesetupsheet.h) and the small
// controls they share. Each page shows a group of a print setup's values,
// keeps its own copies of them from construction, takes the user's edits
// into the copies and writes them into the setup only in Store, which the
// sheet calls when it applies. Fields of the transcript setups (CTxPS) are
// edited only when the setup is one; a page leaves the fields a setup does
// not have alone.
//
// Base behaviour (CTxSetupPage): any edit calls MarkModified; OnApply asks
// the sheet for the imminent-change notice, lets it collect the modified
// pages and reports back; OnOK hides the sheet; OnCancel closes it.
//
// Threads: the user-interface thread. Failures: a value outside an edit's
// range is refused with a message box (through the one modal hook) and the
// page stays in front.
#pragma once

#include "adapters/ui/window.h"

#include <QComboBox>
#include <QLineEdit>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBasePS;
class CTxPS;
class CTxPageSetupSheet;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

// ---- shared controls ----------------------------------------------------------

// An edit that takes only the characters of its set (typing; editing keys
// pass); everything else typed is swallowed.
class CFilteredEdit : public QLineEdit {
public:
    CFilteredEdit(std::string allowed, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string m_allowed;
};

// Digits and ".".
class CFloatEdit : public CFilteredEdit {
public:
    explicit CFloatEdit(QWidget* parent = nullptr) : CFilteredEdit("0123456789.", parent) {}
};

// Digits only.
class CDigitEdit : public CFilteredEdit {
public:
    explicit CDigitEdit(QWidget* parent = nullptr) : CFilteredEdit("0123456789", parent) {}
    // The number shown (0 when none).
    int32_t Value() const;
    void SetValue(int32_t value);
};

// The face names of the print-font catalogue; the entry equal to the stored
// name (exactly) is selected, none when it has no entry.
class CFontCombo : public QComboBox {
public:
    explicit CFontCombo(QWidget* parent = nullptr);
    void SelectFont(const std::string& face);
    // The selected face; keep when there is no selection.
    void ReadFont(std::string& face) const;
};

// A point-size list: "Auto" (optionally) then "10" to "16". Size 0 selects
// the first entry; the read size is the entry's number, 0 for "Auto".
class CPitchCombo : public QComboBox {
public:
    CPitchCombo(bool withAuto, QWidget* parent = nullptr);
    void SetPitch(int32_t pitch);
    int32_t Pitch() const;

protected:
    CPitchCombo(const std::vector<std::string>& entries, QWidget* parent);
};

// The word index's sizes "6" to "12"; 0 and 6 both select "6".
class CWiPitchCombo : public CPitchCombo {
public:
    explicit CWiPitchCombo(QWidget* parent = nullptr);
};

// "<None>", "Top Left" ... "Bottom Right": a position is the index minus
// one (-1 none, 0 to 5).
class CStdAlignCombo : public QComboBox {
public:
    explicit CStdAlignCombo(QWidget* parent = nullptr);
    void SetPosition(int32_t position);
    // Keeps position when nothing is selected.
    void ReadPosition(int32_t& position) const;
};

// Margins: thousandths of an inch shown in inches ("1.25", "0.5", "1").
std::string FormatMargin(int32_t thousandths);
// Up to 19 characters: digits before the first "." are inches, up to three
// after it thousandths, anything else skipped; at most 3000.
int32_t ParseMargin(const std::string& text);

// ---- the page base ---------------------------------------------------------------

// Every label of the page that marks a mnemonic ("&Left:") gets the
// control laid out after it as its buddy, so that Qt underlines the letter
// and the key reaches the control; a label with no control beside it loses
// the mark. Pages run it once they are built.
void BuddyMnemonicLabels(QWidget& page);

class CTxSetupPage : public CWnd {
public:
    CTxSetupPage(CBasePS* setup, CTxPageSetupSheet* sheet, int templateId, std::string title, uint32_t helpTopic,
                 std::string helpAnchor = {});
    ~CTxSetupPage() override;

    // Builds and fills the controls once; later calls do nothing.
    void EnsureInitialised();
    bool IsInitialised() const { return m_initialised; }

    // save: controls into the copies (false when a value is refused, with
    // its message); else copies into the controls.
    bool UpdateData(bool save);
    // Leaving the page: its controls are read.
    virtual bool OnKillActive() { return !m_initialised || UpdateData(true); }
    // Writes the copies into the setup.
    virtual void Store() = 0;

    // The sheet's apply, OK and cancel, in the page's part.
    virtual bool OnApply();
    virtual void OnOK();
    virtual void OnCancel();
    // The page's help topic.
    virtual void OnHelp();
    // The sheet's annotation page changed its display.
    virtual void OnAnnotationPageChanged() {}

    // An edit: the sheet hears of it, the page is modified.
    void MarkModified();
    bool IsModified() const { return m_modified; }
    // The modified flag and state both reset.
    void ResetModified();
    // The state that enables the sheet's Apply.
    void SetModifiedState(bool modified);
    bool GetModifiedState() const { return m_modifiedState; }

    void SetPageIndex(int index) { m_pageIndex = index; }
    int GetPageIndex() const { return m_pageIndex; }
    void SetOkPressed(bool pressed) { m_okPressed = pressed; }
    bool IsOkPressed() const { return m_okPressed; }
    int GetTemplateId() const { return m_templateId; }
    const std::string& GetTitle() const { return m_title; }
    uint32_t GetHelpTopic() const { return m_nHelpTopic; }
    const std::string& GetHelpAnchor() const { return m_helpAnchor; }
    CBasePS* GetSetup() const { return m_setup; }
    CTxPageSetupSheet* GetSheet() const { return m_sheet; }
    // The setup as a transcript setup, or null.
    CTxPS* TxSetup() const;
    bool IsCondensedSetup() const;

    // The control of this page with that id, or null.
    template <class T>
    T* Control(int id) const
    {
        return dynamic_cast<T*>(FindChildById(const_cast<CTxSetupPage*>(this), id));
    }

protected:
    // Builds the controls (each with its id) and connects them.
    virtual void OnInitDialog() = 0;
    virtual bool DoDataExchange(bool save) = 0;
    // A refused value: its message, and the focus on its control.
    bool RefuseValue(QWidget* control, const std::string& message);
    // Connects the control's change signal to MarkModified (and then
    // onChange when given); silent while the page fills its controls.
    void WatchControl(QWidget* control, std::function<void()> onChange = {});
    bool IsFilling() const { return m_filling; }

    CTxPageSetupSheet* m_sheet;
    bool m_modified = false;
    int m_pageIndex = -1;
    bool m_okPressed = false;
    std::string m_helpAnchor;
    CBasePS* m_setup;

private:
    int m_templateId;
    std::string m_title;
    uint32_t m_nHelpTopic;
    bool m_initialised = false;
    bool m_modifiedState = false;
    bool m_filling = false;
};

// ---- the transcript pages -----------------------------------------------------------

// "Page": margins, header and footer font, cover page.
class CPageSetupPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4004;
    enum : int {
        kIdSettings = 6733,
        kIdLeft = 6729,
        kIdRight = 6730,
        kIdTop = 6731,
        kIdBottom = 6732,
        kIdHdrFtrFont = 6767,
        kIdHdrFtrSize = 6766,
        kIdHdrFtrBold = 6768,
        kIdHdrOnCondensed = 6912,
        kIdCoverPrint = 6879,
        kIdBlankAfterCover = 6880,
        kIdHdrFtrGroup = 7100,
        kIdCoverGroup = 7101,
    };
    // The presets in list order: left, top, right, bottom.
    struct Preset {
        const char* name;
        int32_t left, top, right, bottom;
    };
    static const Preset kPresets[4];
    static constexpr int kCustomIndex = 4;

    CPageSetupPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType, bool alternateForm);
    void Store() override;
    // Selects the preset that matches the four edits, else "Custom".
    void MatchPreset();
    void OnPresetChosen(int index);

    int32_t m_left, m_right, m_top, m_bottom;
    std::string m_hdrFtrFont;
    int32_t m_hdrFtrPitch, m_hdrFtrBold, m_hdrOnCondensed, m_noCoverPrint, m_blankAfterCover;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateCoverControls();
    int m_printType;
    bool m_alternateForm;
};

// "Border": the frame and the internal border.
class CBorderPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4003;
    enum : int {
        kIdBody = 6916,
        kIdCover = 6917,
        kIdExternal = 6745,
        kIdLeft = 6873,
        kIdRight = 6874,
        kIdTop = 6875,
        kIdBottom = 6876,
        kIdShadow = 6743,
        kIdInternal = 6740,
        kIdInternalText = 6741,
        kIdInternalGroup = 7102,
    };

    CBorderPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType);
    void Store() override;

    int32_t m_body, m_cover, m_external, m_sides[4], m_shadow, m_internal;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateSides();
    int m_printType;
};

// "Text": the full-size font, spacing, the alternate font, bolding.
class CFontPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4005;
    enum : int {
        kIdFont = 6764,
        kIdSize = 6763,
        kIdBold = 6801,
        kIdExpand = 6844,
        kIdExpandList = 6840,
        kIdNoHdrFirst = 6762,
        kIdMarginLineNums = 6761,
        kIdSpacing = 6947,
        kIdDouble = 6948,
        kIdFullHeight = 6775,
        kIdAltFont = 6918,
        kIdAltSize = 6766,
        kIdAltBold = 6802,
        kIdAltFirst = 6919,
        kIdAltLast = 6920,
        kIdQaBolding = 6921,
        kIdSpeakerBolding = 6922,
    };
    // The Q/A bolding entries and the TextBold value of each.
    struct Bolding {
        const char* name;
        int32_t value;
    };
    static const Bolding kBolding[7];

    CFontPage(CBasePS* setup, CTxPageSetupSheet* sheet);
    void Store() override;

    std::string m_font, m_altFont;
    int32_t m_pitch, m_bold, m_expandBy, m_noHdrFirst, m_marginLineNums, m_double, m_fullHeight;
    bool m_useSpacing, m_speakerBolding;
    int32_t m_altPitch, m_altBold, m_startAlt, m_endAlt, m_textBold;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateEnabling();
};

// "Numbering": page numbers, line numbers, timestamps. The word-index form
// (CWINumberingPage) has the page-number part only.
class CNumberingPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4001;
    enum : int {
        kIdPageFont = 6941,
        kIdPageSize = 6942,
        kIdPageBold = 6943,
        kIdAlign = 6748,
        kIdPlace = 6749,
        kIdBrackets = 6923,
        kIdInsideHdrFtr = 6868,
        kIdPageWord = 6770,
        kIdSwapDuplex = 6804,
        kIdLineFont = 6926,
        kIdLineSize = 6927,
        kIdLineBold = 6928,
        kIdLineParens = 6924,
        kIdSkipFirst = 6929,
        kIdSkipLast = 6930,
        kIdStampFont = 6765,
        kIdStampSize = 6767,
        kIdStampBold = 6803,
        kIdStampAlign = 6750,
        kIdStampPlace = 6751,
        kIdLineGroup = 7103,
        kIdStampGroup = 7104,
    };

    CNumberingPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType);
    void Store() override;

    std::string m_pageFont, m_lineFont, m_stampFont;
    int32_t m_pagePitch, m_pageBold, m_pagePos, m_inMargin, m_insideHdrFtr, m_pageWord, m_swapDuplex;
    bool m_brackets, m_lineParens;
    int32_t m_linePitch, m_lineBold, m_skipFirst, m_skipLast;
    int32_t m_stampPitch, m_stampBold, m_stampMode, m_hasStamps, m_stampInMargin;

protected:
    // The word-index form: template 1556, topic 4009, page numbers only.
    CNumberingPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType, bool pageNumbersOnly);
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;
    void UpdateEnabling();

    int m_printType;
    bool m_pageNumbersOnly;
};

// "Condensed": the layout of several pages to a sheet.
class CCondensedPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4000;
    enum : int {
        kIdFont = 6765,
        kIdLayout = 6734,
        kIdOrder = 6749,
        kIdPageNumbers = 6748,
        kIdRange = 6752,
        kIdOrderMark = 6751,
        kIdFirst = 6933,
        kIdFirstEdit = 6934,
        kIdLastEdit = 6935,
        kIdUnnumbered = 6936,
        kIdNone = 6817,
        kIdNotes = 6750,
        kIdCentreNotes = 6746,
        kIdFontLabel = 6988,
        kIdLayoutLabel = 6989,
        kIdOrderLabel = 6990,
        kIdPagesLabel = 6937,
    };
    struct Layout {
        const char* name;
        int32_t columns, rows;
    };
    static const Layout kLayouts[8];
    static constexpr const char* kFooterLayout = "2 columns x 1 row (with annotation footer)";
    static constexpr const char* kDualColumn = "Dual Column";

    CCondensedPage(CBasePS* setup, CTxPageSetupSheet* sheet, int printType);
    void Store() override;
    void OnAnnotationPageChanged() override;
    // The entry of kLayouts the stored columns and rows choose.
    static int LayoutIndexFor(int32_t columns, int32_t rows);
    // Whether the list starts with the annotation-footer entry now.
    bool HasFooterEntry() const { return m_footerEntry; }

    std::string m_font;
    int32_t m_columns, m_rows, m_order, m_pagePos, m_rangePos, m_orderPos, m_which, m_start, m_end, m_notes,
        m_centreNotes;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void FillLayouts();
    void OnLayoutChosen();
    void UpdateEnabling();
    bool FooterDisplayOn() const;
    int m_printType;
    bool m_footerEntry = false;
};

// "Advanced": word index appended, spacing, the identity and signature
// lines.
class CAdvancedPage : public CTxSetupPage {
public:
    static constexpr uint32_t kHelpTopic = 4006;
    enum : int {
        kIdAppendWordIndex = 6817,
        kIdPadding = 6870,
        kIdLineToText = 6871,
        kIdUniqueId = 6866,
        kIdSigDetails = 6869,
        kIdSigImage = 6872,
        kIdSeal = 6873,
    };
    static constexpr int kMinLineToText = 0;
    static constexpr int kMaxLineToText = 50;

    CAdvancedPage(CBasePS* setup, CTxPageSetupSheet* sheet, bool alternateForm);
    void Store() override;

    int32_t m_appendWordIndex, m_padding, m_lineToText, m_uniqueId, m_sigDetails;
    bool m_sigImage, m_seal;

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateSignatureControls();
};
