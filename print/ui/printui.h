// Printing's stand-ins for the shell and the views: the print front end
// (which answers false to everything until printing's windows come), the
// transcript print handler (txprinthandler.h), the drawing of signature and seal pictures,
// the cover-page preview and the toolkit popup bar.
//
// Threads: the user-interface thread.
#pragma once

#include "print/sigbmp.h"
#include "print/ui/baseprinthandler.h"
#include "print/ui/coverpagepreview.h"
#include "print/ui/txprinthandler.h"

#include <QDialog>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRect>
#include <QTextBrowser>

#include <functional>
#include <memory>
#include <string>

class CTXFile;
class CTXAuxData;

namespace cui {

// The print front end. Nothing is printed yet: every request answers false
// (the update pass disables the commands that only reach it).
class CPrintUI {
public:
    static CPrintUI* GetInstance();
    static void DestroyInstance();
    static bool HasInstance();
    // Whether requests can print at all; the commands that only reach the
    // front end are disabled while it cannot.
    static bool IsAvailable() { return false; }

    bool PageSetup(const std::string& contentId, int dataType, int layout, QWidget* parent);
    bool PrintPreview(const std::string& contentId, int dataType, int layout, bool fromPrint, QWidget* parent);
    bool Print(const std::string& contentId, int dataType, int layout, bool flag, QWidget* parent);
    // A transcript's word index; the second argument is 0.
    bool PageSetupWordIndexForContent(const std::string& contentId, int reserved);
    bool PreviewWordIndexForContent(const std::string& contentId, int reserved);
    bool PrintWordIndexForContent(const std::string& contentId, int reserved);
    // A transcript's cover page and errata sheet.
    bool PageSetupCoverPage(CTXAuxData& aux, const std::string& contentId);
    bool PreviewCoverPage(CTXAuxData& aux, const std::string& contentId);
    bool PrintCoverPage(CTXAuxData& aux, const std::string& contentId);
    bool PageSetupErrataSheet(CTXAuxData& aux, const std::string& contentId);
    bool PreviewErrataSheet(CTXAuxData& aux, const std::string& contentId);
    bool PrintErrataSheet(CTXAuxData& aux, const std::string& contentId);
};

}  // namespace cui

// The program's popup bar: a menu placed by its mode (2: below the button,
// left-aligned).
class CQvXTPPopupBar : public QMenu {
public:
    explicit CQvXTPPopupBar(int placement, QWidget* parent = nullptr) : QMenu(parent), m_nPlacement(placement) {}
    int Placement() const { return m_nPlacement; }
    // Where the bar opens for a button's rectangle (global coordinates).
    QPoint PopupPosition(const QRect& button) const;

private:
    int m_nPlacement;
};
