// The image toolbar of an exhibit window: properties, zoom in and out, fit
// height and width, the zoom-percent list, rotate left and right, the
// pointer tool (select or zoom selection, the button naming the one in
// force), the find
// buttons (viewer edition only) and, right-aligned, previous page, the
// page-number box and next page. The commands are the image view's; the
// toolbar only keeps one of the two fit buttons checked.
//
// Threads: the user-interface thread.
#pragma once

#include "adapters/ui/cmdids.h"
#include "views/doctoolbar.h"

#include <QString>

#include <string>

class QComboBox;
class QLineEdit;

class CImageDocumentToolBar : public CDocumentToolBar {
    QV_DECLARE_MESSAGE_MAP()
public:
    static constexpr int kIdToolBar = AFX_IDW_TOOLBAR;
    static constexpr int kCmdProperties = ID_EDIT_PROPERTIES;
    static constexpr int kCmdSearch = ID_FIND;
    static constexpr int kCmdFindPrevious = ID_FIND_PREVIOUS;
    static constexpr int kCmdFindNext = ID_FIND_NEXT;
    static constexpr int kZoomPercentWidth = 61;
    static constexpr int kPageNumberWidth = 32;

    // owner: the window that receives what the toolbar does not handle.
    CImageDocumentToolBar(const std::string& ownerWord, CCmdTarget* owner);

    std::string ProducerName() const override { return "CImageDocumentToolBar"; }
    std::string ConsumerName() const override { return "CImageDocumentToolBar"; }

    // Adds the controls into parent; false without a parent.
    bool Create(QWidget* parent, bool withFindButtons);

    QComboBox* ZoomPercentBox() const { return m_zoomPercent; }
    QLineEdit* PageNumberBox() const { return m_pageNumber; }

    void OnFitHeight();
    void OnFitWidth();

private:
    QAction* AddButton(int id, int iconId, const QString& tooltip, bool beginGroup, const char* caption = nullptr);
    void Forward(int id);

    std::string m_strOwnerWord;
    CCmdTarget* m_pOwner;
    QComboBox* m_zoomPercent = nullptr;
    QLineEdit* m_pageNumber;
};
