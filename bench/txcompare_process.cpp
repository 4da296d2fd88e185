// One whole process of the transcript comparer, for the benchmark that
// compares it with an outside tool's process: the two transcript files
// compared as the update of a bundle transcript compares them (private
// copies, opened through a session manager, every page decoded, lines and
// words aligned), the share of matching words on standard output.
//
//   txcompare_process OLD.ptx NEW.ptx
//
// Exit 0 when the files were compared, 1 when they were not, 2 on a wrong
// call.
#include "transcript/sessionmgr.h"
#include "transcript/shellservices.h"
#include "transcript/txcompare.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: txcompare_process OLD.ptx NEW.ptx\n");
        return 2;
    }
    CTXSessionMgr sessions;
    SetSessionManager(&sessions);
    int percentage = -1;
    {
        cu::CSyncTran sync;
        if (sync.CompareFiles(argv[1], argv[2]))
            percentage = sync.GetMatchPercentage();
    }
    SetSessionManager(nullptr);
    if (percentage < 0)
        return 1;
    std::printf("%d\n", percentage);
    return 0;
}
