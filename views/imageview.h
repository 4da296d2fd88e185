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
#include "adapters/ui/cmdids.h"

#include <string>

class CPubImageDoc;
class IContentCtrl;

class CPubImageView : public CQvImageView {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kCmdProperties = ID_EDIT_PROPERTIES;
    static constexpr int kCmdPropertiesMenu = ID_DOC_PROPERTIES;
    static constexpr int kCmdSaveAsPex = ID_SAVE_DOC_PEX;
    static constexpr int kCmdSaveAsNative = ID_SAVE_DOC_NATIVE;
    static constexpr int kCmdSaveAsImage = ID_SAVE_DOC_IMAGE;
    static constexpr int kCmdPreviewFull = ID_DOC_PREVIEW_FULL;
    static constexpr int kCmdPreviewCondensed = ID_DOC_PREVIEW_CONDENSED;
    static constexpr int kCmdPrintFull = ID_DOC_PRINT_FULL;
    static constexpr int kCmdPrintCondensed = ID_DOC_PRINT_CONDENSED;
    static constexpr int kCmdPageSetupFull = ID_DOC_PAGESETUP_FULL;
    static constexpr int kCmdPageSetupCondensed = ID_DOC_PAGESETUP_CONDENSED;
    static constexpr int kCmdGoTo = ID_EDIT_GOTO;
    static constexpr int kCmdZoomCustom = ID_IMAGE_ZOOM_CUSTOM;
    static constexpr int kCmdActualSize = ID_IMAGE_ACTUAL_SIZE;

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
    void OnPrintDocument(int id);
    void OnFilePrint();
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
