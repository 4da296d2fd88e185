// The viewer frame's "Bundle" toolbar: "Save As" (32987) and, after a
// separator, "Bundle Properties" (32870). It runs through the frame's
// router; neither command has a handler of its own here (the bundle save
// and the bundle properties dialog are not part of this build), so the
// update pass disables both.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/ui/commands.h"
#include "util/eventbus.h"

class CViewerBundleToolbar : public CToolBar, public CEventProducer, public CEventConsumer {
public:
    static constexpr int kResourceId = 8158;
    static constexpr int kSaveAsCommand = 32987;
    static constexpr int kPropertiesCommand = 32870;

    explicit CViewerBundleToolbar(QWidget* parent = nullptr);
    // Adds the buttons; false when the bar cannot be made.
    bool Create();

    std::string ProducerName() const override { return "CViewerBundleToolbar"; }
    std::string ConsumerName() const override { return "CViewerBundleToolbar"; }
};
