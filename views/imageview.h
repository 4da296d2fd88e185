// The exhibit image view: the image library's scroll view with the bundle's
// commands (properties, save as, print, print preview, page setup), the
// custom-zoom and actual-size commands that keep the view's centre, the
// go-to-page dialog and hilite picking with the right button.
//
// Drawing failures leave OnUpdate and OnDraw as the content-window
// exception (CPubContentWndException*, a CSDException*): the window layer
// reports one from a paint once, after the paint; one from an update is
// reported where the update was started (a command's dispatch).
//
// Threads: the user-interface thread.
#pragma once

#include "image/ui/imagedocview.h"

#include <string>

class CPubImageDoc;
class IContentCtrl;

class CPubImageView : public CQvImageView {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdProperties = 32845;
    static constexpr int kCmdPropertiesMenu = 33048;
    static constexpr int kCmdSaveAsPex = 33021;
    static constexpr int kCmdSaveAsNative = 33022;
    static constexpr int kCmdSaveAsImage = 33023;
    static constexpr int kCmdPreviewFull = 32975;
    static constexpr int kCmdPreviewCondensed = 32976;
    static constexpr int kCmdPrintFull = 32977;
    static constexpr int kCmdPrintCondensed = 32978;
    static constexpr int kCmdPageSetupFull = 32979;
    static constexpr int kCmdPageSetupCondensed = 32980;
    static constexpr int kCmdGoTo = 32844;
    static constexpr int kCmdZoomCustom = 32982;
    static constexpr int kCmdActualSize = 32860;

    explicit CPubImageView(QWidget* parent = nullptr);
    ~CPubImageView() override;

    CPubImageDoc* GetPubDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate(int hint, QvImage::CPageHilite* hilite) override;
    void OnDraw(QPainter& painter) override;

    // Zooms to the factor with the point under the client area's centre
    // kept there (scroll positions below 0 become 0).
    void ZoomKeepingCentre(float factor);

    void OnProperties();
    // The exhibit's title as the bundle names it ("Exhibit 5").
    std::string GetCitationTitle() const override;
    void OnCopy();
    void OnSaveAsPex();
    void OnSaveAsNative();
    void OnSaveAsImage();
    void OnPrint(int id);
    void OnPrintPreview(int id);
    void OnPageSetup(int id);
    void OnGoToPage();
    void OnZoomCustom();
    void OnActualSize();
    void OnUpdateLoaded(CCmdUI& ui);
    void OnUpdateDocumentLoaded(CCmdUI& ui);
    void OnUpdatePrint(CCmdUI& ui);

protected:
    // A hilite under the point repaints the whole view.
    void OnRightButtonUp(const QPoint& point) override;

private:
    IContentCtrl* Controller() const;
    int32_t ControllerDataType() const;
    // Runs fn; an application exception leaves as the content-window one.
    template <class Fn>
    void Converting(Fn&& fn);
};
