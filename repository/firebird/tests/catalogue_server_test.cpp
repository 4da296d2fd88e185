// The permission catalogue and the transaction log on a fresh repository:
// what Add wrote, read back with isql; what the lists give for rows isql
// wrote.
#include "repository/firebird/llog.h"
#include "repository/firebird/lpermission.h"
#include "repository/firebird/tests/org_fixture.h"

#include <ctime>
#include <thread>

namespace {

using qvdbtest::Hex;

using Permissions = qvdbtest::OrgRepository;

// Turns a list into a map from "service/permission" to state, so that tests can compare without
// relying on row order. Entries with the same key collapse into one, and a blank entry gets the
// key "/".
std::map<std::string, int32_t> ByKey(const std::vector<QVDB::SPermissionEntry>& list)
{
    std::map<std::string, int32_t> keys;
    for (const auto& e : list)
        keys[std::string(e.serviceId) + "/" + std::string(e.permissionId)] = e.state;
    return keys;
}

// Checks the two list calls of the catalogue against five planted rows whose states are 0, 2, 4, 6
// and 1.
TEST_F(Permissions, ListsByStateFlagsAndByService)
{
    QVDB::LPermissionFactoryImpl factory(db);
    EXPECT_EQ(factory.Count(), 0);
    // Create gives null here: catalogue rows travel as SPermissionEntry values, not as entity
    // objects.
    EXPECT_FALSE(factory.Create());
    Sql("INSERT INTO QVPermission VALUES ('TM', 'A', 'None', 0);"
        "INSERT INTO QVPermission VALUES ('TM', 'B', 'Two', 2);"
        "INSERT INTO QVPermission VALUES ('TM', 'C', 'Four', 4);"
        "INSERT INTO QVPermission VALUES ('XS', 'D', 'Six', 6);"
        "INSERT INTO QVPermission VALUES ('XS', 'E', 'One', 1);");
    EXPECT_EQ(factory.Count(), 5);

    // Mask 0 means no filter. Otherwise one shared bit is enough: with mask 6, B (2), C (4) and D
    // (6) match, while E (1) shares no bit and is left out. Mask 8 meets none of the states. The
    // keys are written in sorted order because the map yields them so.
    const struct {
        int32_t mask;
        std::vector<std::string> keys;
    } cases[] = {
        {0, {"TM/A", "TM/B", "TM/C", "XS/D", "XS/E"}},
        {2, {"TM/B", "XS/D"}},
        {6, {"TM/B", "TM/C", "XS/D"}},
        {8, {}},
    };
    for (const auto& c : cases) {
        std::vector<QVDB::SPermissionEntry> list;
        factory.GetPermissions(list, c.mask);
        std::vector<std::string> keys;
        for (const auto& [key, state] : ByKey(list))
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.mask;
    }
    // One blank entry plus the two XS rows gives 3, so GetServicePerms appends. The two calls
    // further down name services that do not exist and must add nothing; the quoted text counts as
    // a plain service name.
    std::vector<QVDB::SPermissionEntry> list(1);
    factory.GetServicePerms("XS", list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(ByKey(list)["XS/D"], 6);
    factory.GetServicePerms("NONE", list);
    factory.GetServicePerms("XS' OR '1'='1", list);
    EXPECT_EQ(list.size(), 3u);
}

// The entry asks for state 5 but the row ends up with 0, so Add does not pass the state on and the
// column's own default applies. The apostrophes check that all three texts are stored as given.
TEST_F(Permissions, AddWritesTheTextsAndLeavesTheStateToTheSchema)
{
    QVDB::LPermissionFactoryImpl factory(db);
    QVDB::SPermissionEntry entry;
    entry.serviceId = "O'S";
    entry.permissionId = "P'1";
    entry.name = "Reader's";
    entry.state = 5;
    EXPECT_TRUE(factory.Add(entry));
    const qvdbtest::Rows rows = Query("SELECT pm_suid, pm_uid, pm_name, pm_state FROM QVPermission;");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("PM_SUID"), "O'S");
    EXPECT_EQ(rows[0].at("PM_UID"), "P'1");
    EXPECT_EQ(rows[0].at("PM_NAME"), "Reader's");
    EXPECT_EQ(rows[0].at("PM_STATE"), "0");
    std::vector<QVDB::SPermissionEntry> list;
    factory.GetServicePerms("O'S", list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::string(list[0].name), "Reader's");

    // The catalogue's key refuses a second row.
    const auto e = qvdbtest::CatchRepository([&] { factory.Add(entry); });
    EXPECT_EQ(e.GetCategory(), 2);
    // Code 11 is what a duplicate key turns into. The where text below names the interface, not
    // the implementing class.
    EXPECT_EQ(e.GetCode(), 11);
    EXPECT_EQ(std::string(e.GetWhere()), "IPermissionFactory::Add");
}

using TransactionLog = qvdbtest::OrgRepository;

// Add's second argument is a bit mask of the fields to write; what is not selected stays NULL.
// Four calls with different masks give four rows, read back in tx_id order, so row i belongs to
// call i.
TEST_F(TransactionLog, AddWritesTheSelectedFields)
{
    QVDB::LLogFactoryImpl log(db);
    QVDB::SLogEntry e;
    // The year counts from 1900 and the month from 0, so 105, 2, 7 is 7 March 2005, as row 1 shows
    // below.
    e.date = QVFC::LDate(105, 2, 7, 14, 5, 9, -1);
    e.beuid = Hex("00000000000000B1");
    e.uuid = Hex("00000000000000A1");
    e.suid = "SVC";
    e.pmuid = "PERM";
    e.cuid = Hex("00000000000000C1");
    e.quid = Hex("00000000000000D1");
    e.tuid = Hex("0000000000000001");
    e.dsuid = Hex("0000000000000002");
    e.snuid = Hex("0000000000000003");
    e.duid = Hex("0000000000000004");
    e.dtuid = Hex("0000000000000005");
    e.iuid = Hex("0000000000000006");
    e.auid = Hex("0000000000000007");
    e.guid = Hex("0000000000000008");
    e.muid = Hex("0000000000000009");
    e.type = "Case";
    e.action = "Won't open";
    e.info = "More";

    // The clock is read before and after the calls, and a time set by Add must lie between the
    // two.
    const time_t before = time(nullptr);
    log.Add(e, 0x2);           // tx_date (now) and tx_uuid
    log.Add(e, 0x80002);       // the entry's own date
    log.Add(e, 0x7FFFF);       // every field, the time of writing
    log.Add(QVDB::SLogEntry(), 0x4 | 0x2);  // an empty text, an empty identifier: tx_date only
    const time_t after = time(nullptr);

    const qvdbtest::Rows rows = Query(
        "SELECT tx_id, tx_date, tx_beuid, tx_uuid, tx_suid, tx_pmuid, tx_cuid, tx_quid, tx_tuid, tx_dsuid, tx_snuid,"
        " tx_duid, tx_dtuid, tx_iuid, tx_auid, tx_guid, tx_muid, tx_type, tx_action, tx_info"
        " FROM QVTransactionLog ORDER BY tx_id;");
    ASSERT_EQ(rows.size(), 4u);
    const std::string null = qvdbtest::kNull;
    // The time of writing, in local time; the text of this form orders as the times do.
    auto local = [](time_t t) {
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
        return std::string(text);
    };
    // Row 1 is left out because bit 0x80000 made it take the entry's own date. The first 19
    // characters are the date and time down to the second; any fraction is cut off to match
    // local().
    for (size_t i : {0u, 2u, 3u}) {
        const std::string written = rows[i].at("TX_DATE").substr(0, 19);
        EXPECT_LE(local(before), written);
        EXPECT_GE(local(after), written);
    }
    EXPECT_EQ(rows[0].at("TX_UUID"), "00000000000000A1");
    EXPECT_EQ(rows[0].at("TX_BEUID"), null);
    EXPECT_EQ(rows[0].at("TX_SUID"), null);
    EXPECT_EQ(rows[1].at("TX_DATE").substr(0, 19), "2005-03-07 14:05:09");
    EXPECT_EQ(rows[1].at("TX_CUID"), null);
    // The table serves two rows: row 2, where every listed column must hold its value, and row 3,
    // where the same columns must be NULL because the selected fields were empty.
    const std::map<std::string, std::string> every = {
        {"TX_BEUID", "00000000000000B1"}, {"TX_UUID", "00000000000000A1"}, {"TX_SUID", "SVC"},
        {"TX_PMUID", "PERM"},             {"TX_CUID", "00000000000000C1"}, {"TX_QUID", "00000000000000D1"},
        {"TX_TUID", "0000000000000001"},  {"TX_DSUID", "0000000000000002"}, {"TX_SNUID", "0000000000000003"},
        {"TX_DUID", "0000000000000004"},  {"TX_DTUID", "0000000000000005"}, {"TX_IUID", "0000000000000006"},
        {"TX_AUID", "0000000000000007"},  {"TX_GUID", "0000000000000008"}, {"TX_MUID", "0000000000000009"},
        {"TX_TYPE", "Case"},              {"TX_ACTION", "Won't open"},     {"TX_INFO", "More"},
    };
    for (const auto& [column, value] : every) {
        EXPECT_EQ(rows[2].at(column), value) << column;
        EXPECT_EQ(rows[3].at(column), null) << column;
    }
}

// A text of 65 characters does not fit the type column, so the insert fails as a whole and leaves
// no row, not one with a shortened text.
TEST_F(TransactionLog, ATooLongTextWritesNothing)
{
    QVDB::LLogFactoryImpl log(db);
    QVDB::SLogEntry e;
    e.type = std::string(65, 'x');
    const auto ex = qvdbtest::CatchRepository([&] { log.Add(e, QVDB::SLogEntry::kLogType); });
    EXPECT_EQ(ex.GetCategory(), 2);
    EXPECT_EQ(std::string(ex.GetWhere()), "ILogFactory::Add");
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVTransactionLog;").at(0).at("N"), "0");
    // With mask 0 the long text is not selected, so this call raises nothing. It runs in the
    // external transaction, and the rollback undoes whatever it wrote.
    db->Start();
    log.Add(e, 0);
    db->Rollback();
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVTransactionLog;").at(0).at("N"), "0");
}

// Four threads use one database object and both factories at once. Each round writes a log entry,
// adds a permission and lists, so reads and writes of different threads mix. No call may be lost:
// 4 times 25 gives 100 rows in each table.
TEST_F(TransactionLog, ThreadsSharingTheDatabaseObjectTakeTurns)
{
    QVDB::LLogFactoryImpl log(db);
    QVDB::LPermissionFactoryImpl catalogue(db);
    constexpr int kEach = 25;
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads run. It also gives each
    // thread its own service, T0 to T3, so no two Adds share a key. That matters, as a duplicate
    // would raise an error, and an exception leaving a thread ends the program.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                QVDB::SLogEntry e;
                e.info = "thread " + std::to_string(t);
                log.Add(e, QVDB::SLogEntry::kLogInfo);
                QVDB::SPermissionEntry p;
                p.serviceId = "T" + std::to_string(t);
                p.permissionId = std::to_string(i);
                catalogue.Add(p);
                std::vector<QVDB::SPermissionEntry> list;
                catalogue.GetServicePerms(p.serviceId, list);
            }
        });
    // Every thread must have finished before the rows are counted.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM QVTransactionLog;").at(0).at("N"), std::to_string(4 * kEach));
    EXPECT_EQ(catalogue.Count(), 4 * kEach);
}

}  // namespace
