// CTXWizPage: a page of the transcript import wizards. The template id
// gives the heading and subheading the frame shows; the update flag says
// whether the wizard runs in update mode (the pages choose their help topic
// by it).
#pragma once

#include "import/importwizard/wizpage.h"

#include <string>

// Page template ids of the import pages.
inline constexpr int kIddTxRepaginate = 205;
inline constexpr int kIddTxOpen = 333;
inline constexpr int kIddTxOpenPub = 1468;
inline constexpr int kIddTxLayout = 334;
inline constexpr int kIddTxSummary = 337;
inline constexpr int kIddTxConfirm = 340;
inline constexpr int kIddTxProperties = 1467;
inline constexpr int kIddTxAdvanced1 = 351;
inline constexpr int kIddTxAdvanced2 = 352;

class CTXWizPage : public CWizPage {
    Q_OBJECT
public:
    explicit CTXWizPage(int templateId);
    ~CTXWizPage() override;

    bool IsUpdate() const { return m_bUpdate; }
    void SetUpdate(bool update) { m_bUpdate = update; }

    // The heading and subheading that belong to a template id.
    static std::string HeadingFor(int templateId);
    static std::string SubheadingFor(int templateId);

protected:
    bool m_bUpdate = false;
};
