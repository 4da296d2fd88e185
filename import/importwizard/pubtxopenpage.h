// CPubTxOpenPage: the open page of the bundle-building wizard. Its notice
// names the bundle-building program, and the annotation and summary
// options never show.
#pragma once

#include "import/importwizard/qvtxopenpage.h"

class CPubTxOpenPage : public CQvTxOpenPage {
    Q_OBJECT
public:
    CPubTxOpenPage(int browseFlag, bool update);
    ~CPubTxOpenPage() override;

    void UpdateOptionControls() override;
    std::string NoticeText(int index) const override;
};
