#include "platform/namedmutex/namedmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using platform::namedmutex::NamedMutex;

namespace {

std::string UniqueName(const char* what)
{
    return std::string("qv test ") + what + " " + std::to_string(::getpid());
}

}  // namespace

// The owner takes it again; another handle of the same name on another
// thread waits until every take is given back.
TEST(NamedMutexTest, OwnerNestsAndOtherThreadWaits)
{
    const std::string name = UniqueName("nest");
    NamedMutex a;
    ASSERT_TRUE(a.Open(name));
    ASSERT_TRUE(a.Lock());
    ASSERT_TRUE(a.Lock(0));

    std::atomic<int> got{-1};
    std::thread other([&] {
        NamedMutex b;
        ASSERT_TRUE(b.Open(name));
        got = b.Lock(0) ? 1 : 0;
        if (got == 1)
            b.Unlock();
    });
    other.join();
    EXPECT_EQ(got, 0);

    ASSERT_TRUE(a.Unlock());
    ASSERT_TRUE(a.Unlock());
    EXPECT_FALSE(a.Unlock());  // holds none now

    std::thread again([&] {
        NamedMutex b;
        ASSERT_TRUE(b.Open(name));
        got = b.Lock(platform::namedmutex::kInfinite) ? 1 : 0;
        b.Unlock();
    });
    again.join();
    EXPECT_EQ(got, 1);
}

// A waiting thread gets the mutex as soon as the owner gives it back.
TEST(NamedMutexTest, WaiterWakesOnUnlock)
{
    const std::string name = UniqueName("wake");
    NamedMutex a;
    ASSERT_TRUE(a.Open(name));
    ASSERT_TRUE(a.Lock());
    std::atomic<bool> started{false};
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        NamedMutex b;
        ASSERT_TRUE(b.Open(name));
        started = true;
        got = b.Lock();
        b.Unlock();
    });
    while (!started)
        std::this_thread::yield();
    ASSERT_TRUE(a.Unlock());
    waiter.join();
    EXPECT_TRUE(got);
}

// Another process holding it keeps this one out until it ends, also when it
// ends without giving it back.
TEST(NamedMutexTest, OtherProcessExcludesUntilItEnds)
{
    const std::string name = UniqueName("proc");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedMutex m;
        const char ok = (m.Open(name) && m.Lock()) ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);  // ends holding it
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');

    NamedMutex m;
    ASSERT_TRUE(m.Open(name));
    EXPECT_FALSE(m.Lock(30));

    const char go = 'g';
    ASSERT_EQ(::write(release[1], &go, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(m.Lock(platform::namedmutex::kInfinite));
    EXPECT_TRUE(m.Unlock());
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST(NamedMutexTest, LockFileIsPrivateAndNamedSafely)
{
    const std::string path = NamedMutex::LockFilePath("A/../b c");
    EXPECT_EQ(path.find("/../"), std::string::npos);
    EXPECT_NE(path.find("A____b_c"), std::string::npos);
    NamedMutex m;
    ASSERT_TRUE(m.Open(UniqueName("mode")));
    struct stat st {};
    ASSERT_EQ(::stat(NamedMutex::LockFilePath(UniqueName("mode")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
