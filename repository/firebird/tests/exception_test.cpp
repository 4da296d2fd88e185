// The repository exception as a host sees it: raised only through
// libqvdb.so's exported raisers and caught here, in another deliverable.
#include "repository/firebird/exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

// Holds its own copies of the exception's fields, which stay valid after the handler has ended and
// the exception is gone.
struct Raised {
    int32_t category, code, subCode;
    std::string where, message;
};

// Only LExceptionImpl is caught; an exception of another type leaves the function and fails the
// test. If nothing is raised, a failure is recorded and the zeros and empty strings returned let
// the caller carry on.
Raised CatchRaised(const std::function<void()>& raise)
{
    try {
        raise();
    } catch (const QVDB::LExceptionImpl& e) {
        return {e.GetCategory(), e.GetCode(), e.GetSubCode(), e.GetWhere(), e.GetMessage()};
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

}  // namespace

TEST(QvdbException, EachRaiserSetsItsCategoryAndFields)
{
    // The raiser alone fixes the category, and one that takes no sub-code leaves it 0, except that
    // ThrowQVDBExistsEx sets its own code and sub-code. A null place or message reads back as an
    // empty string, but ThrowQVDBExistsEx puts a default text in place of a null message.
    struct Case {
        const char* name;
        std::function<void()> raise;
        Raised want;
    } cases[] = {
        {"misc", [] { QVDB::ThrowMiscEx("db_identity", 13, nullptr); }, {1, 13, 0, "db_identity", ""}},
        {"misc text", [] { QVDB::ThrowMiscEx("ICase::Store", 19, "Unexpected NULL in UID field"); },
         {1, 19, 0, "ICase::Store", "Unexpected NULL in UID field"}},
        {"system", [] { QVDB::ThrowSystemEx("db_blob2buffer", 3, 0, nullptr); }, {2, 3, 0, "db_blob2buffer", ""}},
        {"system sub-code", [] { QVDB::ThrowSystemEx(nullptr, 12, -902, "lost"); }, {2, 12, -902, "", "lost"}},
        {"application", [] { QVDB::ThrowApplEx("IFactoryBuilder::Init", 16, 4, "version"); },
         {3, 16, 4, "IFactoryBuilder::Init", "version"}},
        {"unknown", [] { QVDB::ThrowUnknownEx("ICase::Store"); }, {4, 1, 0, "ICase::Store", ""}},
        {"exists default", [] { QVDB::ThrowQVDBExistsEx("IUserFactory::Add", nullptr); },
         {2, 11, -803, "IUserFactory::Add", "item already exists - violation of foreign key constraint"}},
        {"exists text", [] { QVDB::ThrowQVDBExistsEx(nullptr, "the user exists"); },
         {2, 11, -803, "", "the user exists"}},
        {"not implemented", [] { QVDB::ThrowNotImplEx("IUser::Reserved12"); }, {0, 2, 0, "IUser::Reserved12", ""}},
    };
    for (const Case& c : cases) {
        const Raised got = CatchRaised(c.raise);
        EXPECT_EQ(got.category, c.want.category) << c.name;
        EXPECT_EQ(got.code, c.want.code) << c.name;
        EXPECT_EQ(got.subCode, c.want.subCode) << c.name;
        EXPECT_EQ(got.where, c.want.where) << c.name;
        EXPECT_EQ(got.message, c.want.message) << c.name;
    }
}

// This overload takes a foundation exception in place of a code: the code becomes 18, and the
// sub-code and message come from that exception.
TEST(QvdbException, FoundationExceptionsPassOnAsCode18)
{
    const Raised plain = CatchRaised([] { QVDB::ThrowSystemEx("ICase::Store", QVFC::LException()); });
    EXPECT_EQ(plain.category, 2);
    EXPECT_EQ(plain.code, 18);
    EXPECT_EQ(plain.subCode, 0);
    EXPECT_EQ(plain.message, "");

    // LWin32Exception picks up errno when it is constructed, so nothing that may change errno can
    // stand between these two lines. The 5 comes back as the sub-code.
    errno = 5;
    const QVFC::LWin32Exception io("reading the key");
    const Raised system = CatchRaised([&] { QVDB::ThrowSystemEx("ICase::Store", io); });
    EXPECT_EQ(system.code, 18);
    EXPECT_EQ(system.subCode, 5);
    EXPECT_EQ(system.message, std::string(io.GetText()));
    EXPECT_NE(system.message.find("reading the key"), std::string::npos);
}

TEST(QvdbException, CaughtAsEveryBaseWithAnEmptyText)
{
    try {
        QVDB::ThrowUnknownEx("ICase::Store");
    } catch (const QVFC::LException& e) {
        // The text is empty although the place is set, so a host that knows only the foundation
        // type learns nothing from it and has to cast to reach the fields.
        EXPECT_EQ(std::string(e.GetText()), "");
        const auto* repo = dynamic_cast<const QVDB::Exception*>(&e);
        // Stops here on a failed cast, before the pointer is used.
        ASSERT_NE(repo, nullptr);
        EXPECT_EQ(repo->GetCategory(), 4);
        EXPECT_EQ(std::string(repo->GetWhere()), "ICase::Store");
    }
    try {
        QVDB::ThrowNotImplEx("IUser::Reserved12");
    } catch (const QVDB::Exception& e) {
        // The copy needs the full type, while the handler knows only the base, hence the cast. The
        // copy must carry the code and the place with it.
        QVDB::LExceptionImpl copy(dynamic_cast<const QVDB::LExceptionImpl&>(e));
        EXPECT_EQ(copy.GetCode(), 2);
        EXPECT_EQ(std::string(copy.GetWhere()), "IUser::Reserved12");
    }
}
