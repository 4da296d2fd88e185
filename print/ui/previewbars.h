// The preview dialogs' tool bar and status bar. The preview window drives
// them: it enables and disables the paging buttons, shows the zoom in the
// combo box and writes the page text; the dialog routes the bar's commands
// (the command ids below) to the preview.
//
// CPreviewToolbarSD is the bar of transcript, word-index, cover-page and
// native-document previews; CImagePreviewToolbar adds Best Fit, Zoom In and
// Zoom Out for images and puts Close last.
//
// Threads: the user-interface thread.
#pragma once

#include <QStatusBar>
#include <QToolBar>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;

namespace PreviewCmd {
inline constexpr int kPrint = 50;
inline constexpr int kPageSetup = 51;
inline constexpr int kClose = 52;
inline constexpr int kFirst = 53;
inline constexpr int kPrevious = 54;
inline constexpr int kNext = 55;
inline constexpr int kLast = 56;
inline constexpr int kReservedD = 57;
inline constexpr int kSeparator = 59;
inline constexpr int kZoom = 60;
inline constexpr int kSeparator2 = 61;
inline constexpr int kZoomIn = 5000;
inline constexpr int kZoomOut = 5001;
inline constexpr int kBestFit = 5002;
}  // namespace PreviewCmd

// The tool tip of a preview command; empty for an unknown id.
std::string PreviewCommandText(int id);

// The zoom combo's lines for a percent: the presets 50, 75, 87, 100, 125,
// 150, 200 with the percent put in its place when it is none of them and
// below 200; selected: the index of the percent's line, -1 when none.
std::vector<int> ZoomComboEntries(int percent, int& selected);

class CPreviewToolbarSD : public QToolBar {
public:
    struct SButton {
        int image;  // -1: a separator
        int command;
        int width;  // separators and the Close button; 0: the default
    };

    explicit CPreviewToolbarSD(QWidget* parent = nullptr);
    ~CPreviewToolbarSD() override;

    // Makes the buttons and the zoom combo. False when the bar has been
    // created already.
    bool Create(QWidget* parentDialog);
    int GetHeight();

    virtual void ShowZoom(int percent);
    virtual void SetUsesDefaultSetup(bool) {}
    virtual void SetBestFit(bool) {}
    virtual std::vector<SButton> GetButtons() const;
    virtual int GetBitmapId() const { return 686; }

    // Enables the button of a command (the paging buttons).
    void EnableButton(int command, bool enable);
    bool IsButtonEnabled(int command) const;
    bool IsButtonChecked(int command) const;
    QAction* ButtonAction(int command) const;
    QComboBox* ZoomCombo() const { return m_pZoom; }
    // Called with the command id when a button is pressed or a zoom line
    // chosen.
    void SetCommandHandler(std::function<void(int)> handler) { m_onCommand = std::move(handler); }

protected:
    void Command(int id);

    std::map<int, QAction*> m_actions;

private:
    void CreateZoomCombo();

    int m_nHeight = 0;
    QComboBox* m_pZoom = nullptr;
    bool m_bCreated = false;
    std::function<void(int)> m_onCommand;
};

class CImagePreviewToolbar : public CPreviewToolbarSD {
public:
    using CPreviewToolbarSD::CPreviewToolbarSD;
    void SetBestFit(bool bestFit) override;
    std::vector<SButton> GetButtons() const override;
    int GetBitmapId() const override { return 763; }
};

// A status bar with one part, as wide as it is.
class CDrxStatusBar {
public:
    CDrxStatusBar();
    virtual ~CDrxStatusBar();
    CDrxStatusBar(const CDrxStatusBar&) = delete;
    CDrxStatusBar& operator=(const CDrxStatusBar&) = delete;

    bool Create(QWidget* parent);
    // 22 without a window.
    int GetHeight() const;
    virtual void SetPartWidth(int width);
    // " Page %d (%d of %d)".
    void SetPageText(int pageNumber, int position, int count);
    std::string GetText() const;
    QStatusBar* GetWindow() const { return m_pBar; }

private:
    QStatusBar* m_pBar = nullptr;
    QLabel* m_pPart = nullptr;
    int m_nPartWidth = 0;

public:
    int GetPartWidth() const { return m_nPartWidth; }
};

class CPreviewStatusBar : public CDrxStatusBar {};
