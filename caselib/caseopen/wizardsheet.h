// The wizard sheet: a resizable dialog that shows one page at a time under
// a header (the page's title and subtitle beside the header picture, a
// divider that follows the width) above the buttons Help, Back, Next (or
// Finish in its place) and Cancel.
//
// The sheet holds its pages without owning them. A page's window is set up
// (OnInitDialog) before its first activation. Next and Back ask the active
// page first; Finish ends the sheet with kIdWizFinish when the page agrees,
// Cancel and Escape with kIdCancel. Modal runs go through the program's
// modal hook.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include "caselib/caseopen/wizardpage.h"

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace caseopen {

class CWizardSheet : public QDialog {
    Q_OBJECT

public:
    explicit CWizardSheet(QWidget* parent = nullptr);
    ~CWizardSheet() override;

    // The sheet's result: kIdWizFinish or kIdCancel.
    virtual int DoModal();
    // Once, before the sheet is first shown: the buttons' layout; true.
    virtual bool OnInitDialog();

    void AddPage(CCaseOpenWizPage* page);
    // The page at index leaves the sheet (not deleted); false for an index
    // that names no page.
    bool RemovePage(int index);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CCaseOpenWizPage* GetPage(int index) const;
    // -1 when the page is not in the sheet.
    int GetPageIndex(const CCaseOpenWizPage* page) const;
    CCaseOpenWizPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    // Leaves the active page (when it lets go) for the one at index.
    bool SetActivePage(int index);

    // The wizard-button flags (kWizBack | kWizNext | kWizFinish).
    void SetWizardButtons(uint32_t flags);
    uint32_t GetWizardButtons() const { return m_flags; }
    // The button of a command id (kIdWizBack ... kIdHelp); null when the
    // sheet has none.
    QPushButton* GetButton(int id) const;
    bool HasButton(int id) const { return GetButton(id) != nullptr; }
    // Makes that button the default one (Enter presses it).
    void SetDefaultButton(int id);
    // The command of a button, as its click runs it; the OK command presses
    // the default button (Finish when shown, else Next).
    void PressButton(int id);

    // The header picture (none: an empty area).
    void SetHeaderPicture(const QPixmap& picture);

    void setVisible(bool visible) override;
    void reject() override;

protected:
    virtual void OnBack();
    virtual void OnNext();
    virtual void OnFinish();
    virtual void OnHelp();
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowHeaderOf(const CCaseOpenWizPage* page);
    void ForgetPage(QObject* gone);
    void UpdateButtons();

    std::vector<CCaseOpenWizPage*> m_pages;
    int m_active = -1;
    uint32_t m_flags = 0;
    bool m_bInitialised = false;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_picture = nullptr;
    QFrame* m_divider = nullptr;
    QStackedWidget* m_stack = nullptr;
    QStackedWidget* m_nextSlot = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_help = nullptr;
};

}  // namespace caseopen
