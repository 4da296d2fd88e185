// CWizPage: one page of a CWizard. The concrete wizard makes the page
// objects and adds them to the frame; the frame creates a page's window
// (its controls) on first use, as a child of the wizard window, and drives
// it through the six hooks. A page reaches its wizard as its parent.
//
// A page's controls are placed in dialog units of the wizard's dialog font
// (PlaceControl); its template size is 330 by 155 units unless a page says
// otherwise.
//
// Threads: the user-interface thread.
#pragma once

#include "util/settings.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>

class CWizard;
class QEvent;

class CWizPage : public QWidget, public CDrxSettings {
    Q_OBJECT
public:
    // Every import page's template is this size (dialog units).
    static constexpr int kPageWidthDu = 330;
    static constexpr int kPageHeightDu = 155;

    explicit CWizPage(int templateId);
    ~CWizPage() override;

    int GetTemplateId() const { return m_templateId; }
    const std::string& GetHeading() const { return m_heading; }
    const std::string& GetSubheading() const { return m_subheading; }
    void SetHeading(const std::string& heading) { m_heading = heading; }
    void SetSubheading(const std::string& subheading) { m_subheading = subheading; }

    // The page protocol (see the frame for when each runs). The base
    // InitPage transfers the members to the controls (UpdateData(false)).
    virtual bool InitPage();
    virtual bool OnNextEntry();
    virtual bool OnBackTo();
    virtual bool OnNext();
    virtual bool OnBack();
    // True when the page showed its help.
    virtual bool OnHelp();

    // The page's keyboard rules (Enter in a want-return box, Tab across
    // page and frame, Enter and Esc to the wizard); then the wizard's.
    // True when the event was handled.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);

    // Creates the page window as a child of wizard: parents the page and
    // builds its controls (CreateControls) once. False when the controls
    // could not be made; true at once when already created.
    bool CreatePageWindow(CWizard* wizard);
    bool IsPageWindowCreated() const { return m_created; }

    // The wizard the page window belongs to; none before it was created.
    CWizard* GetWizard() const;

    // The page's template size in dialog units.
    virtual QSize GetTemplateSize() const { return QSize(kPageWidthDu, kPageHeightDu); }

    // Values of pages lie in the key of this name below the settings root.
    std::string GetKeyName() const override { return std::string(); }

    // Moves member values to the controls (save false) or back, checking
    // them (save true; false when a value is refused). Base: true.
    virtual bool UpdateData(bool save);

    // Places a control at a dialog-unit rectangle of this page (the
    // wizard's dialog font) and gives it the id (0: none).
    void PlaceControl(QWidget* control, int id, int x, int y, int width, int height);
    // The pixel rectangle of a dialog-unit rectangle on this page.
    QRect MapDialogRect(const QRect& units) const;

    // The control of the page with the id, or none.
    QWidget* GetDlgItem(int id) const;

protected:
    // Builds the controls (called once, the page already parented to the
    // wizard). Base: nothing, true.
    virtual bool CreateControls();

    // Page Tab navigation; true when the focus left the page.
    bool NavigateTab(bool backward);

    std::string m_heading;
    std::string m_subheading;
    int m_templateId;

private:
    bool m_created = false;
};
