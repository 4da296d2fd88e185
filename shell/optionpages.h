// The option pages of the "Options" sheet: transcript display, word-index
// display and the PDF conversion options. Each page edits its own copy of
// the options controller's record and hands it back through Apply, so the
// controller writes and announces only records that changed. Nothing is
// written while the sheet is open.
//
// COptionPage is the pages' base: a page is initialised (its controls
// filled) when it is first shown by its sheet; data exchange moves the
// controls to and from the page's fields, and a refused value is reported
// in a message box (through the one modal hook) with the focus on its
// control.
//
// Threads: the user-interface thread.
#pragma once

#include "image/pdfexportoptions.h"
#include "adapters/ui/cmdids.h"
#include "adapters/ui/window.h"
#include "shell/optionscontroller.h"

#include <cstdint>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

inline constexpr int kOptionPageHelpId = ID_HELP;

class COptionPage : public CWnd {
public:
    COptionPage(int templateId, std::string title, uint32_t helpTopic);

    const std::string& GetTitle() const { return m_strTitle; }
    uint32_t GetHelpTopic() const { return m_nHelpTopic; }
    bool IsInitialised() const { return m_bInitialised; }

    // Fills the controls once; later calls do nothing.
    void EnsureInitialised();
    // save: controls to fields (false, reported, when a value is refused);
    // else fields to controls.
    virtual bool UpdateData(bool save);
    // Leaving the page in its sheet: the controls are read.
    virtual bool OnKillActive() { return UpdateData(true); }
    // The sheet's OK: true to let the sheet close.
    virtual bool OnPageOK() { return true; }
    // Hands the page's copy back to the controller.
    virtual void Apply() = 0;
    // Shows the page's help topic.
    void OnHelp();

protected:
    virtual void OnInitDialog() { UpdateData(false); }
    virtual bool DoDataExchange(bool save) = 0;

private:
    std::string m_strTitle;
    uint32_t m_nHelpTopic;
    bool m_bInitialised = false;
};

// Dialog 8179, "Transcript".
class CTranscriptDisplayOptsPage : public COptionPage {
public:
    static constexpr int kTemplateId = 8179;
    static constexpr uint32_t kHelpTopic = 104;
    enum : int {
        kIdNoBolding = 25204,
        kIdQuestionsOnly = 25205,
        kIdAnswersOnly = 25206,
        kIdQuestionsAndAnswers = 25207,
        kIdAllText = 25208,
        kIdTimestamps = 25209,
        kIdReporterSettings = 25254,
        kIdPageLine = 25255,
        kIdCitation = 25256,
        kIdBoldingFrame = 25198,
        kIdTimestampFrame = 25199,
        kIdPrintFrame = 25200,
    };

    // The copy is taken from the controller's record now.
    explicit CTranscriptDisplayOptsPage(QWidget* parent = nullptr);

    // A bolding button was clicked: the copy takes its mode and exactly its
    // button is checked.
    void OnBoldingClicked(int id);
    void Apply() override;

    const CTranscriptDisplayOptions& Copy() const { return m_options; }

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void CheckBoldingButtons();

    CTranscriptDisplayOptions m_options;
    QRadioButton* m_bolding[5] = {};
    QCheckBox* m_timestamps = nullptr;
    QCheckBox* m_reporter = nullptr;
    QCheckBox* m_pageLine = nullptr;
    QCheckBox* m_citation = nullptr;
};

// Dialog 8601, "Word Index".
class CWordIndexDisplayOptsPage : public COptionPage {
public:
    static constexpr int kTemplateId = 8601;
    static constexpr uint32_t kHelpTopic = 105;
    static constexpr int kMinLines = 1;
    static constexpr int kMaxLines = 10;
    enum : int {
        kIdShowPreview = 25212,
        kIdQaPair = 25218,
        kIdByLines = 25219,
        kIdLines = 25150,
        kIdLinesLabel = 25220,
        kIdTranscripts = 25214,
        kIdDocuments = 25215,
        kIdPreviewFrame = 25198,
        kIdDisplayFrame = 25199,
    };

    explicit CWordIndexDisplayOptsPage(QWidget* parent = nullptr);

    void OnQaPair();
    void OnByLines();
    void OnShowPreview();
    // Enables and checks the controls from the copy.
    void UpdateControls();
    void Apply() override;

    const CWordIndexDisplayOptions& Copy() const { return m_options; }
    int GetLines() const { return m_nLines; }

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    // The edit's text read as a number, brought into 1..10 and written back.
    void ClampLinesText();

    CWordIndexDisplayOptions m_options;
    int m_nLines;
    QCheckBox* m_preview = nullptr;
    QRadioButton* m_qaPair = nullptr;
    QRadioButton* m_byLines = nullptr;
    QLineEdit* m_lines = nullptr;
    QLabel* m_linesLabel = nullptr;
    QCheckBox* m_transcripts = nullptr;
    QCheckBox* m_documents = nullptr;
};

// Dialog 1009, "Save As": how PDF pages become page images for readers of
// the older bundle format.
class CPdfOptionsDlg : public COptionPage {
public:
    static constexpr int kTemplateId = 1009;
    static constexpr uint32_t kHelpTopic = 102;
    static constexpr int kMinResolution = 36;
    static constexpr int kMaxResolution = 1500;
    static constexpr int kDefaultTiffQuality = 75;
    enum : int {
        kIdRawExtraction = 1053,
        kIdPrintToFile = 1054,
        kIdImageType = 1045,
        kIdColorFormat = 1046,
        kIdResolution = 1047,
        kIdFormatLabel = 1051,
        kIdImageFormat = 1050,
        kIdQuality = 1052,
    };
    enum : int32_t { kTypeJpeg = 0, kTypeTiff = 1 };
    enum : int32_t { kColor = 0, kGrayscale = 1, kMonochrome = 2 };

    // flag: handed to the PDF options record (the sheet passes true).
    explicit CPdfOptionsDlg(bool flag, QWidget* parent = nullptr);

    // Reads the controls and validates; when valid, applies. False (the
    // sheet stays open) when a value was refused.
    bool OnPageOK() override;
    // The same; answers whether the page was valid.
    bool OnApply() { return OnPageOK(); }
    void Apply() override;

    void OnImageTypeChanged();
    void OnColorFormatChanged();
    void OnImageFormatChanged();
    void OnMethodClicked(int method);

    int32_t Method() const { return m_nMethod; }
    int32_t ImageType() const { return m_nImageType; }
    int32_t ColorFormat() const { return m_nColorFormat; }
    int32_t ImageFormat() const { return m_nImageFormat; }
    int32_t Resolution() const { return m_nResolution; }
    int32_t JpegQuality() const { return m_nJpegQuality; }
    bool IsValid() const { return m_bValid; }

protected:
    void OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void LoadFromController();
    // The colour list for the image type, with the current colour selected
    // and adjusted to what the type offers.
    void FillColorCombo();
    // TIFF: the formats the colour offers, with the format selected.
    void FillFormatCombo();
    void FillResolutionCombo();
    // The quality edit (JPEG) or the format list (TIFF), with the label.
    void ShowTypeControls();
    void EnableControls();
    void ReadColorFromCombo();
    bool Validate();

    int32_t m_nMethod = 0;
    int32_t m_nImageType = 0;
    int32_t m_nColorFormat = 0;
    int32_t m_nImageFormat = 0;
    int32_t m_nResolution = 150;
    int32_t m_nJpegQuality = 75;
    bool m_bFlag;
    bool m_bValid = true;
    std::string m_strResolution;
    std::string m_strQuality;

    QButtonGroup* m_method = nullptr;
    QRadioButton* m_raw = nullptr;
    QRadioButton* m_print = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_color = nullptr;
    QComboBox* m_resolution = nullptr;
    QLabel* m_formatLabel = nullptr;
    QComboBox* m_format = nullptr;
    QLineEdit* m_quality = nullptr;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_colorLabel = nullptr;
    QLabel* m_resolutionLabel = nullptr;
};
