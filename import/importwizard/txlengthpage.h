// CTXLengthPage ("Import Confirm", template 340): the converted transcript
// in a preview pane, to be checked against the source, with the option to
// repaginate it. CTXLengthPage2 is the same page after the repaginate page:
// it previews the repaginated transcript and has no repaginate option.
//
// The page owns its preview control; the control's window is made on each
// entry and destroyed when the page is left. The pages before it call
// ShowPreview on it when the user declines to go back.
//
// Threads: the user-interface thread.
#pragma once

#include "import/importwizard/txwizpage.h"

#include <memory>

class CPreviewTX;
class CPreviewTxFrame;
class QCheckBox;

inline constexpr int kIdConfirmRepaginate = 1375;
inline constexpr int kIdConfirmPreview = 1379;
inline constexpr const char* kPreviewCaption = "Preview Transcript";

class CTXLengthPage : public CTXWizPage {
    Q_OBJECT
public:
    explicit CTXLengthPage(bool update);
    ~CTXLengthPage() override;

    bool InitPage() override;
    bool OnNextEntry() override;
    bool OnBackTo() override;
    bool OnNext() override;
    bool OnBack() override;
    bool OnHelp() override;
    bool UpdateData(bool save) override;

    // Opens the page's transcript (the converted one, or the repaginated one
    // on the second page) in the preview and shows it; nothing without the
    // preview frame or when the file does not open.
    void ShowPreview();

    bool IsFirstConfirmationPage() const { return m_bFirstPage; }
    CPreviewTX* GetPreview() const { return m_preview.get(); }
    CPreviewTxFrame* GetPreviewFrame() const { return m_frame; }

protected:
    bool CreateControls() override;
    // Gives the frame its two numbers.
    void SetFrameNumbers();
    void DestroyPreviewWindow();

    bool m_bFirstPage = true;

private:
    CPreviewTxFrame* m_frame = nullptr;
    std::unique_ptr<CPreviewTX> m_preview;
    QCheckBox* m_repaginate = nullptr;
};

class CTXLengthPage2 : public CTXLengthPage {
    Q_OBJECT
public:
    explicit CTXLengthPage2(bool update);
    ~CTXLengthPage2() override;
};
