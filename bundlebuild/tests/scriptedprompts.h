// Save-as prompts for tests: the save dialog answers with a scripted path
// (and list position), and what it was asked and what was shown are kept.
#pragma once

#include "bundlebuild/saveas.h"

#include <memory>
#include <string>
#include <vector>

namespace qvtest {

class ScriptedPrompts : public ISaveAsPrompts {
public:
    bool ChooseSavePath(const CSaveFileRequest& request, CSaveFileChoice& choice) override
    {
        requests.push_back(request);
        if (answer.empty())
            return false;
        choice.path = answer;
        choice.filterIndex = index != 0 ? index : request.filterIndex;
        return true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    std::unique_ptr<ISaveAsProgress> CreateProgress() override { return nullptr; }

    std::string answer;
    int32_t index = 0;
    std::vector<CSaveFileRequest> requests;
    std::vector<std::string> messages;
};

}  // namespace qvtest
