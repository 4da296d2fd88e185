// The host side of the wizard tests: settings with a load-file store, a
// data-group dialog that records its calls, a person cache and controller,
// the report and modal hooks answered, and a scratch folder with files.
#pragma once

#include "contentwizard/core/charactercache.h"
#include "contentwizard/core/itemdatagroup.h"
#include "contentwizard/core/loadfiledatastore.h"
#include "contentwizard/ui/propertydialogs.h"
#include "contentwizard/ui/wizardsheet.h"
#include "adapters/ui/modal.h"
#include "testsupport/files.h"
#include "util/ui/dialoghelpers.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace wiztest {

// The settings and the file check in one object. Tests set its public fields to choose the answers
// and read its lists to see what the wizard asked for; it must outlive the wizards opened on it.
class FakeSettings : public IContentPropertySettings, public IWizardFileValidate {
public:
    CLoadFileDataStore& GetLoadFileDataStore() override { return store; }
    bool IsOCREditAllowed() override { return editAllowed; }
    bool GetDefaultOCR() override { return defaultOcr; }
    // Records the choice without changing defaultOcr, so GetDefaultOCR keeps giving what the test
    // set.
    void SetDefaultOCR(bool ocr) override { setOcr.push_back(ocr); }
    bool ValidateFile(const std::string& path, QWidget*) override
    {
        // The path is recorded before the answer, so refused files are listed too.
        validated.push_back(path);
        return acceptFiles;
    }

    CLoadFileDataStore store;
    bool editAllowed = true;
    bool defaultOcr = false;
    bool acceptFiles = true;
    std::vector<bool> setOcr;
    std::vector<std::string> validated;
};

// Stands for the groups dialog: it shows nothing, notes the call and returns the answer set by the
// test.
class FakeGroups : public IItemDataGroupDlgFn {
public:
    struct Call {
        uint32_t itemId;
        int32_t dataType;
        std::string title;
        bool groupsChosen;
    };
    int32_t ShowGroupsDialog(uint32_t itemId, int32_t dataType, const char* title, std::list<uint32_t>& ids,
                             bool groupsChosen, void*) override
    {
        calls.push_back({itemId, dataType, title, groupsChosen});
        // Each call appends the id 7 to the caller's list, so a second call on the same list
        // leaves it there twice.
        ids.push_back(7);
        return answer;
    }
    bool IsEnabled() override { return enabled; }

    bool enabled = true;
    int32_t answer = 1;
    std::vector<Call> calls;
};

// Cache and controller share one object, so a test can fill the known people and see who was added
// in the same place.
class FakeCharacters : public ICharacterCache, public ICharacterCtlr {
public:
    void Log(const std::string&) override {}
    const NameMap& GetNameMap1() override { return map1; }
    const NameMap& GetNameMap2() override { return map2; }
    const NameMap& GetNameMap3() override { return map3; }
    const NameMap& GetNameMap4() override { return map4; }
    // Both names must match exactly, case and order included: with {"John", "Smith"} known,
    // "Smith", "John" is not found.
    bool FindCharacter(std::string first, std::string last) override
    {
        for (const auto& [f, l] : known) {
            if (f == first && l == last)
                return true;
        }
        return false;
    }
    void AddCharacter(const std::string& first, const std::string& last, const std::string& third) override
    {
        // The person goes into added and not into known, so FindCharacter still does not find
        // them. The third text is dropped.
        added.push_back({first, last});
        (void)third;
    }

    NameMap map1, map2, map3, map4;
    std::vector<std::pair<std::string, std::string>> known;
    std::vector<std::pair<std::string, std::string>> added;
};

// The texts of the message boxes shown while it lives, each answered.
class ScopedReports {
public:
    // Installs its hook and keeps the one before it. The hook refers to this object, so it must
    // not outlive it.
    explicit ScopedReports(int answer = 1)
        : m_old(SetSDReportHook([this, answer](const std::string& text, unsigned) {
              texts.push_back(text);
              // Queued answers go first, then the default: with {7, 6} the third question gets
              // answer.
              return answers.empty() ? answer : Next();
          }))
    {
    }
    // Puts the earlier hook back, so nested scopes have to end in reverse order, as local
    // variables do.
    ~ScopedReports() { SetSDReportHook(m_old); }
    // A copy would restore the hook a second time while the installed one still writes into the
    // first object.
    ScopedReports(const ScopedReports&) = delete;
    ScopedReports& operator=(const ScopedReports&) = delete;

    std::vector<std::string> texts;
    std::vector<int> answers;

private:
    // Takes the oldest answer; the queue must not be empty, which the hook checks first.
    int Next()
    {
        const int a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    SDReportHook m_old;
};

// A folder of its own, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the folder's name over the X characters, so this has to be a writable
        // array and not a literal.
        char pattern[] = "/tmp/wizui-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_path); }
    // Two owners of one folder would each remove it, the first while the other still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    // A file of the name holding text (by default its own name).
    std::string File(const std::string& name, const std::string& text = "x") const
    {
        const std::string path = m_path + "/" + name;
        qvtest::WriteText(path, text.empty() ? std::string() : text);
        return path;
    }

private:
    std::string m_path;
};

}  // namespace wiztest

namespace wiztest {
// The child of a window with the control id, or none.
inline QWidget* FindControlIn(const QWidget* window, int id)
{
    // The search goes through nested children too, and the first match counts.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}
}  // namespace wiztest
