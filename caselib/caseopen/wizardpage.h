// The base of the case-open wizard's pages: a page of the wizard sheet that
// owns its wizard-button state (Back, Next, Finish) and a resize layout of
// anchored controls.
//
// The sheet (CWizardSheet, the base of CCaseOpenWizard) shows one page at a time under a header with
// the page's title and subtitle. It calls OnInitDialog once, before the
// page's first activation, then OnSetActive each time the page is shown.
// Its buttons call the page's OnWizardBack / OnWizardNext / OnWizardFinish
// and its Help button the page's ShowHelp.
//
// Texts are Windows-1252. Threads: the user-interface thread.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

class CCaseOpenWizard;
class QResizeEvent;

namespace caseopen {

class CWizardSheet;

// The wizard-button flags (those of the sheet's set-buttons request).
enum EWizardButton : uint32_t {
    kWizBack = 1,
    kWizNext = 2,
    kWizFinish = 4,
};

// Command ids of the sheet's buttons.
inline constexpr int kIdWizBack = 12323;
inline constexpr int kIdWizNext = 12324;
inline constexpr int kIdWizFinish = 12325;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 9;

// What OnWizardBack / OnWizardNext answer: move on, or stay on the page.
inline constexpr int kWizMove = 0;
inline constexpr int kWizStay = -1;

class CCaseOpenWizPage : public QWidget {
    Q_OBJECT

public:
    explicit CCaseOpenWizPage(int templateId, QWidget* parent = nullptr);
    ~CCaseOpenWizPage() override;
    CCaseOpenWizPage(const CCaseOpenWizPage&) = delete;
    CCaseOpenWizPage& operator=(const CCaseOpenWizPage&) = delete;

    int TemplateId() const { return m_templateId; }

    // The caption of the sheet and the header's title and subtitle while the
    // page is active.
    void SetCaption(const std::string& caption) { m_caption = caption; }
    const std::string& Caption() const { return m_caption; }
    void SetHeaderTitle(const std::string& title) { m_headerTitle = title; }
    const std::string& HeaderTitle() const { return m_headerTitle; }
    void SetHeaderSubTitle(const std::string& subtitle) { m_headerSubTitle = subtitle; }
    const std::string& HeaderSubTitle() const { return m_headerSubTitle; }

    // Once, before the first activation; true.
    virtual bool OnInitDialog();
    // Sets Back when the page is not the first, Next when it is the last
    // (bits already set stay set), hands the flags to the sheet; true.
    virtual bool OnSetActive();
    // Leaving the page for another one; true lets it go.
    virtual bool OnKillActive();
    // kWizMove or kWizStay.
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    // true ends the sheet with Finish.
    virtual bool OnWizardFinish();
    // The sheet's Help button (nothing here).
    virtual void ShowHelp();
    // Drops every anchored control; the sheet calls it before it removes
    // the page.
    virtual void ClearResizeLayout();

    // Sets or clears the bit and hands the flags to the sheet; nothing when
    // the sheet has no such button.
    void EnableNext(bool enable);
    void EnableFinish(bool enable);

    uint32_t WizardButtons() const { return m_wizardButtons; }
    // Changes the bits given, then hands the flags to the sheet.
    void SetWizardButton(uint32_t bit, bool set);

    // The sheet the page was added to (null before that), and the same as
    // the case-open wizard (null when the sheet is another one).
    CWizardSheet* GetSheet() const { return m_sheet; }
    CCaseOpenWizard* GetWizard() const;

    // Anchors a control: each fraction moves that edge with the share of
    // the page's size change (0 keeps it, 1 follows the page fully).
    void SetResize(QWidget* control, double left, double top, double right, double bottom);
    bool IsAnchored(const QWidget* control) const;
    // The size the controls' places are laid out for (none: the page's size
    // when a control is anchored).
    void SetDesignSize(const QSize& size)
    {
        m_designSize = size;
        updateGeometry();
    }
    QSize DesignSize() const { return m_designSize; }

    // The design size, when set, for both: the controls stand where it puts
    // them, not in a layout, so the sheet learns from these what room the
    // page needs; smaller, the anchors would squeeze the controls to nothing.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CWizardSheet;
    void AttachTo(CWizardSheet* sheet) { m_sheet = sheet; }
    void PostButtons();
    void ApplyAnchors();

    struct SAnchor {
        QWidget* control;
        double left, top, right, bottom;
        QRect start;
        QSize pageStart;
    };

    int m_templateId;
    uint32_t m_wizardButtons = 0;
    std::string m_caption;
    std::string m_headerTitle;
    std::string m_headerSubTitle;
    CWizardSheet* m_sheet = nullptr;
    bool m_bInitialised = false;
    std::vector<SAnchor> m_anchors;
    QSize m_designSize;
};

}  // namespace caseopen
