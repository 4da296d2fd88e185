// The repository procedures on PostgreSQL.
#include "repotest_pg.h"

namespace {
using ProcTest = repotest::PgRepositoryTest;
}

#include "repositoryprocs_cases.h"

#include <atomic>
#include <thread>

namespace {

// Two clients take the same case at once, each on its own connection:
// the lease rows are locked for the test and the write, so exactly one wins.
TEST_F(ProcCases, ExclusiveOpenRaceHasOneWinner) {
    for (int round = 0; round < 8; ++round) {
        ASSERT_TRUE(m_db->RunStatement("DELETE FROM \"QVCASEUSER\""));
        std::atomic<int> winners{0};
        std::atomic<int> ready{0};
        auto client = [&](uint32_t user) {
            CRepositoryDBPtr db = new CRepositoryDB;
            if (!db->Open("postgres", "", m_name, repotest::Server(), nullptr))
                return;
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            if (OpenCaseExclusive(db.get(), 1, user))
                ++winners;
            (void)db->Close();
        };
        std::thread a(client, 1u);
        std::thread b(client, 2u);
        a.join();
        b.join();
        ASSERT_EQ(ready.load(), 2);
        EXPECT_EQ(winners.load(), 1) << "round " << round;
        EXPECT_EQ(Count("QVCASEUSER"), "1\n");
    }
}

}  // namespace
