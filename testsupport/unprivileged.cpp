#include "testsupport/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qvtest {

namespace {

// The child's status when it could not become nobody; not a check's answer.
constexpr int kSwitchFailed = 125;

// Whether others may pass through every folder from path up to /.
bool TraversableByOthers(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(path, error);
    if (error)
        return false;
    for (;;) {
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IXOTH) == 0)
            return false;
        if (folder == folder.root_path())
            return true;
        folder = folder.parent_path();
    }
}

std::string SharedRoot()
{
    const std::string root = TempRoot();
    return TraversableByOthers(root) ? root : "/tmp";
}

}  // namespace

bool IsRoot()
{
    return ::geteuid() == 0;
}

int RunAsNobody(const std::function<int()>& check)
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Root's supplementary groups (group root among them) would
        // otherwise go along with the switch.
        if (IsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(kSwitchFailed);
        ::_exit(check());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == kSwitchFailed)
        return -1;
    return WEXITSTATUS(status);
}

SharedTempDir::SharedTempDir(std::string_view prefix) : TempDir(prefix, SharedRoot())
{
    if (!Path().empty())
        ::chmod(Path().c_str(), 0755);
}

}  // namespace qvtest
