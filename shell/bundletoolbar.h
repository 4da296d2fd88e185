// The viewer frame's "Bundle" toolbar (resource 8158, 16 by 16 buttons):
// "Save As" (ID_BUNDLE_SAVE) and, after a separator, "Bundle Properties" (ID_BUNDLE_PROPERTIES).
// Its map holds the bundle-properties command and its update, which the
// viewer's menu bar runs too (ShowBundleProperties, CanShowBundleProperties).
// "Save As" has no handler here: it reaches the menu bar's bundle save
// through the frame's router.
//
// Bundle properties: a bundle read from a package shows its properties
// dialog (read-only as the program opens it; an OK saves the bundle
// document); any other bundle hands the command on as Properties (ID_EDIT_PROPERTIES)
// to the main window. Enabled unless no bundle is open or the open one
// holds neither transcripts nor exhibits.
//
// Events: a producer and consumer named "CViewerBundleToolbar"; it sends
// and takes none today.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "adapters/ui/commands.h"
#include "util/eventbus.h"

class CCmdUI;
class CFrameWnd;

class CViewerBundleToolbar : public CToolBar, public CEventProducer, public CEventConsumer {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kResourceId = 8158;
    static constexpr int kSaveAsCommand = ID_BUNDLE_SAVE;
    static constexpr int kPropertiesCommand = ID_BUNDLE_PROPERTIES;
    static constexpr int kItemPropertiesCommand = ID_EDIT_PROPERTIES;

    explicit CViewerBundleToolbar(QWidget* parent = nullptr);
    // Adds the buttons with their pictures, captions and tooltips; false
    // when the bar cannot be made. The bar docks at the top of its frame
    // and cannot be customised.
    bool Create();

    std::string ProducerName() const override { return "CViewerBundleToolbar"; }
    std::string ConsumerName() const override { return "CViewerBundleToolbar"; }

    void OnBundleProperties();
    void OnUpdateBundleProperties(CCmdUI& ui);

    // The command's work for any caller: mainWindow receives ID_EDIT_PROPERTIES when
    // the bundle has no package; dialogParent owns the dialog.
    static void ShowBundleProperties(CFrameWnd* mainWindow, QWidget* dialogParent);
    static bool CanShowBundleProperties();
};
