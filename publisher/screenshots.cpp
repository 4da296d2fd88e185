// quorant_screenshots <package> <folder>: starts the program as quorant does,
// on the package, walks through a reader's first steps and writes a PNG of
// the window after each: the bundle, a transcript tab, a selection, zoom
// 150, the consent screen, a find, the first exhibit link on screen at
// zoom 100 and 150 (its text and underline in the row's character cells),
// the Documents panel, and the PDF exhibit's tab, as it opens and then
// zoomed, turned and with its picture selected.
// Dialogs on the way (the cover page, the consent, the signature
// recipients) are answered OK.
//
// `make screenshots` runs it inside a virtual display (xvfb-run) on the xcb
// platform, with settings and logs in folders of its own.
#include "bundle/bundlemanager.h"
#include "adapters/ui/modal.h"
#include "image/qvimage.h"
#include "shell/doctree.h"
#include "shell/navpane.h"
#include "shell/txnavpane.h"
#include "viewer/viewerframe.h"
#include "viewer/viewerstart.h"
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txfile.h"
#include "transcript/txpoint.h"
#include "transcript/txreader.h"
#include "util/nativepath.h"
#include "views/docpage.h"
#include "views/imagecontentui.h"
#include "views/imagedoc.h"
#include "views/imageview.h"
#include "views/tabpage.h"
#include "txcontrol/txui.h"
#include "txcontrol/txwindow.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <string>
#include <utility>

namespace {

void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

bool Shot(QWidget& window, const std::string& folder, const char* name)
{
    Settle();
    const std::string path = folder + "/" + name + ".png";
    const bool saved = window.grab().save(QString::fromStdString(path), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.c_str());
    return saved;
}

CTranscriptUI* ActiveControl(CViewerMainFrame& frame)
{
    CTranscriptWnd* window = FindTranscriptWindow(frame.GetActivePage());
    return window != nullptr ? window->Control() : nullptr;
}

// The entry of the tree whose caption holds text; none when there is none.
HTREEITEM FindEntry(CNavTreeCtrl& tree, const std::string& text)
{
    for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemText(item).find(text) != std::string::npos)
            return item;
    return nullptr;
}

// The Documents panel, then the PDF exhibit opened from it: as it opens,
// then at zoom 150 turned right with the word index's hit on its picture
// and a selection over that picture, as the select tool's rubber band
// leaves it.
bool DocumentShots(CViewerMainFrame& frame, CViewerNavigationPane& pane, const std::string& folder)
{
    pane.SetActivePanel(pane.GetPanel(1));
    bool ok = Shot(frame, folder, "9-documents");
    CDocNavTreeCtrl* tree = pane.GetDocumentsPanel() != nullptr ? pane.GetDocumentsPanel()->GetTree() : nullptr;
    HTREEITEM entry = tree != nullptr ? FindEntry(*tree, "Inspection Report") : nullptr;
    NavTreeItems::CTreeItem* item = entry != nullptr ? tree->GetItemObject(entry) : nullptr;
    if (item == nullptr || !item->OnDoubleClick()) {
        std::printf("FAILED to open the PDF exhibit from the Documents panel\n");
        return false;
    }
    auto* page = dynamic_cast<CDocumentPageWnd*>(frame.GetActivePage());
    CImageContentUI* window = page != nullptr ? page->GetImageWnd() : nullptr;
    CPubImageView* view = window != nullptr ? window->GetImageView() : nullptr;
    CQvImage* image = window != nullptr && window->GetImageDoc() != nullptr ? window->GetImageDoc()->Image() : nullptr;
    if (view == nullptr || image == nullptr || !image->IsLoaded()) {
        std::printf("FAILED: the PDF exhibit's tab shows no page\n");
        return false;
    }
    ok &= Shot(frame, folder, "10-exhibit");
    // The picture's box (placed at 72, 280 to 372, 480 points) as the word
    // index gives hits: in 300-dpi pixels, which the document scales to
    // the page.
    window->ShowPageHits({{1, 300, 1167, 1550, 2000}}, 0);
    const auto& hilites = image->GetPageHilites(0).GetHilites();
    view->SetZoomScale(1.5f);
    view->OnRotateRight();
    if (!hilites.empty()) {
        const QvImage::RectF picture = hilites.back()->GetScaledRect();
        view->ClearSelection(false);
        view->CreateTracker(picture);
        view->CenterOnRect(view->ImageRectToView(picture));
    }
    if (!view->HasSelection()) {
        std::printf("FAILED: the PDF exhibit's tab shows no selection\n");
        ok = false;
    }
    ok &= Shot(frame, folder, "11-exhibit-zoom-rotate-selection");
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorant_screenshots <package> <folder>\n");
        return 2;
    }
    const std::string package = argv[1];
    const std::string folder = argv[2];
    CScopedModalHook answers([](QDialog&) { return int(QDialog::Accepted); });

    CViewerAppSteps steps;
    CQuorantApp app(&steps);
    app.SetCommandLine({package});
    if (!app.InitInstance()) {
        app.ExitInstance();
        return 1;
    }
    auto* frame = dynamic_cast<CViewerMainFrame*>(app.GetMainWnd());
    bool ok = frame != nullptr;
    if (ok) {
        frame->resize(1200, 800);
        ok &= Shot(*frame, folder, "1-bundle");

        // The first transcript, opened from the navigation pane's tree.
        auto* pane = dynamic_cast<CViewerNavigationPane*>(frame->GetNavigationPaneWnd());
        CTxNavTreeCtrl* tree = pane != nullptr ? pane->GetTranscriptsPanel()->GetTxPane()->GetTree() : nullptr;
        if (tree != nullptr && tree->GetRootItem() != nullptr)
            if (NavTreeItems::CTreeItem* item = tree->GetItemObject(tree->GetRootItem()))
                item->OnDoubleClick();
        ok &= Shot(*frame, folder, "2-transcript");

        CTranscriptUI* control = ActiveControl(*frame);
        ok &= control != nullptr;
        if (control != nullptr) {
            control->SetSelection(CTranscriptRange(CTranscriptPoint(1, 3, 0), CTranscriptPoint(1, 6, 20)));
            ok &= Shot(*frame, folder, "3-selection");
            control->SetZoom(150);
            ok &= Shot(*frame, folder, "4-zoom150");
            control->SetZoom(100);
            control->ClearSelection();
        }

        // The consent screen over the transcript's own data.
        CTXSessionMgr* sessions = GetSessionManager();
        CBundleManager* bundles = CBundleManager::ExistingInstance();
        CContentId id;
        if (frame->GetActiveTranscriptId(id) && sessions != nullptr && bundles != nullptr)
            if (OpenTranscriptForReading reader(sessions, StoredPath(bundles->GetTranscriptFilePath(id)));
                reader.File() != nullptr) {
                CTXAuxData aux;
                reader.ReadHeader(aux);
                reader.Close();
                CSignatureConsentDlg consent(aux, frame);
                consent.show();
                ok &= Shot(consent, folder, "5-consent");
                consent.close();
            }

        if (control != nullptr) {
            control->Find("witness", true, false, false, false);
            ok &= Shot(*frame, folder, "6-find");
            control->ClearSelection();
            // The sample's first link: page index 1 (printed 2), line 3,
            // columns 0 to 40, with text on either side of its end.
            for (const auto& [zoom, name] : {std::pair{100, "7-link"}, std::pair{150, "8-link-zoom150"}}) {
                control->SetZoom(zoom);
                control->GoToPageLine(1, 1, true, true);
                ok &= Shot(*frame, folder, name);
            }
            control->SetZoom(100);
        }
        ok &= pane != nullptr && DocumentShots(*frame, *pane, folder);
    }
    app.DestroyMainWnd();
    app.ExitInstance();
    return ok ? 0 : 1;
}
