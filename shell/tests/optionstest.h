// What the option pages' and sheet's tests share: a private registry, the
// options controller made fresh for each test, the options-changed events
// seen, and the message boxes shown (answered OK).
#pragma once

#include "base/sdexception.h"
#include "shell/optionscontroller.h"
#include "util/tests/settings_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

namespace optionstest {

class Listener : public CEventConsumer {
public:
    Listener() { Subscribe(DrxEventType::kOptionsController, kOptionsChangedCode); }
    std::string ConsumerName() const override { return "Listener"; }
    void Consume(CDrxEvent* event) override
    {
        if (auto* changed = dynamic_cast<COptionsControllerEvent*>(event))
            kinds.push_back(changed->GetKind());
    }
    std::vector<int32_t> kinds;
};

class OptionsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_oldReport = SetSDReportHook([this](const std::string& text, unsigned) {
            boxes.push_back(text);
            return kSDAnswerOK;
        });
        listener = std::make_unique<Listener>();
    }
    void TearDown() override
    {
        listener.reset();
        COptionsController::DestroyInstance();
        SetSDReportHook(m_oldReport);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SettingsTest::TearDown();
    }
    // The records as a later run reads them from the registry.
    template <class Record>
    static Record Stored()
    {
        Record record;
        record.Load();
        return record;
    }

    std::unique_ptr<Listener> listener;
    std::vector<std::string> boxes;

private:
    SDReportHook m_oldReport;
};

}  // namespace optionstest
