// The network repository's road as the host's user walks it, and what the
// host brings to it: the repository entry in the user's settings as the
// Repositories dialog stores it, the seeding tool's report of what the
// server holds, and the user's steps (the case page's Repositories...,
// the repository's Logon, the logon dialog's user name and password, Close,
// the case picked, Finish).
//
// Failures: the parse answers false; a step waits (is asked again) until
// the window it expects is the active modal one.
#pragma once

#include "testsupport/dosselhost/hostkit.h"
#include "testsupport/dosselhost/userscript.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;

namespace dosselhost {

// What dosselseed printed: the repository, the user and the cases.
struct SeededRepository {
    std::string idCode;  // the settings key's name
    uint32_t id = 0;
    std::string name;
    uint32_t userId = 0;
    struct Case {
        uint32_t id = 0;
        std::string name;
        std::string matter;
        std::string catalog;
        std::string location;
    };
    std::vector<Case> cases;
    // Reads dosselseed's report; false when it names no repository.
    bool Parse(const std::string& report);
};

// Settings\SecureCases\<id code>: the entry of a network repository on a
// server as the Repositories dialog writes it for a user who is not
// remembered (no automatic connection, no user name, no password).
bool WriteNetworkRepository(SettingsStore& store, const SeededRepository& repository, const std::string& host,
                            const std::string& port, const std::string& database);

// The steps of the logon: from the case page to the Repositories dialog,
// the repository's row and Logon, the credentials with OK (beforeOk runs
// just before OK is clicked), the dialog closed again.
void AddLogonSteps(UserScript& user, const std::string& repositoryName, const std::string& userName,
                   const std::string& password, std::function<void()> beforeOk = {});

// The case tree's items under the repository's item (the case list).
int CaseCount(QTreeWidget& tree, const std::string& repositoryName);

}  // namespace dosselhost
