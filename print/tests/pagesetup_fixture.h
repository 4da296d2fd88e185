// The page-setup tests' surroundings: a private registry and theme data
// folder (the themes' fixture), a modal hook that answers every message box
// with OK and keeps its text, and a receiver that records the sheets'
// events with a snapshot of what the setup held when each arrived.
#pragma once

#include "adapters/ui/modal.h"
#include "print/ui/pagesetuppages.h"
#include "print/ui/pagesetupsheet.h"
#include "print/ui/wipagesetuppages.h"
#include "transcript/themes/printsetup.h"
#include "transcript/themes/tests/themes_fixture.h"
#include "transcript/themes/themeevent.h"
#include "transcript/themes/themesd.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pagesetuptest {

struct SSeen {
    int32_t type;
    int32_t code;
    bool fromPreview;
    bool imminent;
    int32_t leftMargin;  // the setup's, when it arrived
    int32_t borderBody;
    const CThemeSD* theme;
};

// Records every page-setup event; may throw on the imminent-change notice.
class CRecorder : public CEventConsumer {
public:
    explicit CRecorder(const CBasePS* setup) : m_setup(setup)
    {
        for (int32_t type : {14100, 14200, 14300, 14400, 14500, 14600, 15200})
            for (int32_t code : {13, 22})
                Subscribe(type, code);
    }
    void Consume(CDrxEvent* event) override
    {
        auto* theme = dynamic_cast<CThemeEvent*>(event);
        ASSERT_NE(theme, nullptr);
        seen.push_back({event->GetType(), event->GetCode(), theme->IsFromPreview(), theme->IsImminentChange(),
                        m_setup ? m_setup->nLeftMargin : 0, m_setup ? m_setup->nBorderBody : 0,
                        theme->GetTheme()});
        if (throwOnNotice && theme->IsImminentChange())
            throw std::runtime_error("refused");
    }
    std::string ConsumerName() const override { return "PageSetupRecorder"; }
    int Count(int32_t code, bool imminent) const
    {
        int n = 0;
        for (const SSeen& s : seen)
            n += s.code == code && s.imminent == imminent ? 1 : 0;
        return n;
    }

    std::vector<SSeen> seen;
    bool throwOnNotice = false;

private:
    const CBasePS* m_setup;
};

class PageSetupTest : public ThemesTest {
protected:
    void SetUp() override
    {
        ThemesTest::SetUp();
        m_hook = std::make_unique<CScopedModalHook>([this](QDialog& dialog) -> int {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return QMessageBox::Ok;
            }
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        });
    }
    void TearDown() override
    {
        m_hook.reset();
        ThemesTest::TearDown();
    }

    // A theme of the tests' own with a name ("[No Theme]" for that theme).
    static std::unique_ptr<CThemeSD> Theme(const std::string& name)
    {
        auto theme = std::make_unique<CThemeSD>(std::string(), std::string(), std::string());
        theme->SetThemeName(name);
        return theme;
    }

    template <class Page>
    static Page* FindPage(const CTxPageSetupSheet& sheet)
    {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (auto* page = dynamic_cast<Page*>(sheet.GetPage(i)))
                return page;
        return nullptr;
    }

    static std::vector<std::string> Titles(const CTxPageSetupSheet& sheet)
    {
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            titles.push_back(sheet.GetPage(i)->GetTitle());
        return titles;
    }

    std::vector<std::string> boxes;

private:
    std::unique_ptr<CScopedModalHook> m_hook;
};

}  // namespace pagesetuptest
