// The query-set base: what a read turns an escaping exception into, and the
// handle's lock around it.
#include "repository/business/repdbqueryset.h"

#include "base/sdexception.h"
#include "repository/firebird/exception.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

class MessageException : public CException {
public:
    bool GetErrorMessage(char* buffer, unsigned maxChars, unsigned* helpContext) const override
    {
        snprintf(buffer, maxChars, "%s", "class library failure");
        if (helpContext)
            *helpContext = 0;
        return true;
    }
};

struct Expected {
    const char* what;
    std::function<void()> raise;
    int32_t category;
    int32_t code;
    int32_t subCode;
    const char* message;
};

TEST(RepDBSimpleQuerySetTest, ReadsTurnWhatEscapesIntoRepositoryExceptions)
{
    QVFC::TPtr<NGDB::IDatabase> handle = new NGDB::IDatabase(nullptr);
    CRepDBSimpleQuerySet set(handle);
    const std::vector<Expected> cases = {
        {"base kit", [] { throw new CSDException(kSDErrorDatabase, "no table", "", "f", 1); }, QVDB::kCategorySystem,
         1, kSDErrorDatabase, "no table"},
        {"class library", [] { throw new MessageException; }, QVDB::kCategorySystem, 0, 0, "class library failure"},
        {"repository", [] { QVDB::ThrowApplEx("Elsewhere::Op", 16, 3, "kept"); }, QVDB::kCategoryApplication, 16, 3,
         "kept"},
        {"anything else", [] { throw std::runtime_error("x"); }, QVDB::kCategoryUnknown, 1, 0, ""},
    };
    for (const Expected& e : cases) {
        try {
            set.ReadLocked("LTestImpl::Read", e.raise);
            ADD_FAILURE() << e.what << ": nothing thrown";
        } catch (const QVDB::Exception& ex) {
            EXPECT_EQ(ex.GetCategory(), e.category) << e.what;
            EXPECT_EQ(ex.GetCode(), e.code) << e.what;
            EXPECT_EQ(ex.GetSubCode(), e.subCode) << e.what;
            EXPECT_EQ(ex.GetMessage(), e.message) << e.what;
            EXPECT_EQ(ex.GetWhere(), e.category == QVDB::kCategoryApplication ? "Elsewhere::Op" : "LTestImpl::Read")
                << e.what;
        }
        bool free = false;
        std::thread([&] {
            free = handle->TryLock();
            if (free)
                handle->Unlock();
        }).join();
        EXPECT_TRUE(free) << e.what << ": the lock is released";
    }
}

TEST(RepDBSimpleQuerySetTest, WithoutADatabaseNothingOpensOrRuns)
{
    QVFC::TPtr<NGDB::IDatabase> handle = new NGDB::IDatabase(nullptr);
    CRepDBSimpleQuerySet set(handle);
    EXPECT_FALSE(set.DoOpen("SELECT 1"));
    EXPECT_FALSE(set.Execute("DELETE FROM x"));
}

TEST(RepDBSimpleQuerySetTest, ValuesOfIdentifiersAndDates)
{
    QVFC::LIdent uid;
    EXPECT_EQ(CRepDBSimpleQuerySet::IdentValue(uid).AsLong(), 0) << "an empty identifier is written as 0";
    uid.SetNumber(0x01020304);
    EXPECT_EQ(CRepDBSimpleQuerySet::IdentValue(uid).AsLong(), 0x01020304);
    EXPECT_TRUE(CRepDBSimpleQuerySet::DateValue(QVFC::LDate(-1)).IsEmptyOrNull());
}

}  // namespace
