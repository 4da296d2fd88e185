// Feeds arbitrary bytes to the realtime message store as a session's store
// file: loaded for every user and for one, its state words rewritten, a
// message appended, and loaded again. Nothing may read past the bytes, and
// the rewritten store must still load.
#include "caselib/realtime/rtmsgstore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct StoreFolder {
    StoreFolder()
    {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            path = std::string(base) + "/fuzz_rt_message_store.XXXXXX";
            if (::mkdtemp(path.data()))
                return;
        }
        std::abort();
    }
    ~StoreFolder()
    {
        std::remove((path + "/1.qvm").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

void LoadAndFree(const RtMessageStoreContext& context)
{
    std::vector<LRtmMsg*> list;
    CRtMessageStore(context, 1).Load(list);
    for (LRtmMsg* m : list)
        delete m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const StoreFolder folder;
    const std::string file = folder.path + "/1.qvm";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        if (size > 0 && std::fwrite(data, 1, size, f) != size)
            std::abort();
        std::fclose(f);
    } else {
        std::abort();
    }

    LRtmUserList users;
    RtMessageStoreContext everyone;
    everyone.projectFolder = folder.path + "/";
    everyone.users = &users;
    LoadAndFree(everyone);

    RtMessageStoreContext one = everyone;
    one.currentUser.SetBytes("A", 1);
    LoadAndFree(one);
    (void)CRtMessageStore(one, 1).WriteStateWords(true);
    LRtmMsg message;
    message.m_body1 = "appended";
    message.GetAnno().m_items = {"x"};
    CRtMessageStore(one, 1).Append(message);
    LoadAndFree(one);
    DeleteUsers(users);
    return 0;
}
