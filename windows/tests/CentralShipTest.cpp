// kxaudit.exe ships a journal over TCP to a PostgreSQL server on this machine's loopback (started
// for the test by testing/postgres-server.sh on the Linux side), reads the central answers back and
// pulls the blocklist.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "DistFolder.h"
#include "RunProgram.h"
#include "central/CentralDatabase.h"
#include "journal/CounterJournal.h"
#include "journal/JournalFile.h"

namespace kx::wintest {
namespace {

namespace fs = std::filesystem;

TEST(CentralShip, KxauditShipsAJournalToTheCentralDatabaseOverTcp) {
    // The port string goes into the connection info as it is, with no check.
    const char* port = std::getenv("KX_TEST_PG_PORT");
    if (port == nullptr) {
        GTEST_SKIP() << "central database tests skipped: no server (KX_TEST_PG_PORT unset)";
    }
    // The password travels in PGPASSWORD, as docs/head-office.md tells operators to give it with
    // --db.
    const std::string connInfo =
        std::string("host=127.0.0.1 port=") + port + " dbname=kx_central user=kx";
    // Widening each char to a wchar_t keeps the ASCII connection info unchanged.
    const std::wstring to = L" --db \"" + std::wstring(connInfo.begin(), connInfo.end()) + L"\"";
    const fs::path kxaudit = DistFolder() / "kxaudit.exe";

    const fs::path folder = fs::temp_directory_path() / "kx_central_ship";
    // Emptying the folder first means the journal holds only the rows written below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "KXJournal.db";
    {
        // The journal goes out of scope, and is closed, at the end of this block, before kxaudit
        // opens the file.
        CounterJournal journal(file, {"0042", "07", "KXNetPayTerminal"});
        journal.RecordObservation({"1A2B3C4D", TCardCheck::ccOk, 10000, 0});
        const int64_t intent = journal.BeginIntent("1A2B3C4D", 10000, 1250, MoneyDirection::Debit);
        // One observation, one intent and its outcome make the three rows checked below; 10000
        // less the 1250 debit leaves 8750.
        journal.RecordOutcome(intent, MoneyOutcome::Done, 8750);
    }
    const std::wstring journal = L" --journal \"" + file.wstring() + L"\"";

    EXPECT_EQ(RunProgram(kxaudit, L"central init" + to).status, 0u);
    // With --batch 2 the three rows go as a batch of 2 and a batch of 1, hence "2 batches".
    const ProgramRun shipped = RunProgram(kxaudit, L"ship" + journal + to + L" --batch 2");
    EXPECT_EQ(shipped.status, 0u) << shipped.output;
    EXPECT_NE(shipped.output.find("shipped 3 rows in 2 batches"), std::string::npos)
        << shipped.output;
    // Shipping the same journal again must succeed; the count below shows it added no rows.
    EXPECT_EQ(RunProgram(kxaudit, L"ship" + journal + to).status, 0u);

    const CentralDatabase db(TargetFromConnInfo(connInfo), "windows test");
    // A count of 3 with a max(seq) of 3 means the second ship left the table as it was.
    EXPECT_EQ(db.Query("SELECT count(*), max(seq) FROM kx_rows").rows[0],
              (std::vector<std::optional<std::string>>{"3", "3"}));
    const ProgramRun verify =
        RunProgram(kxaudit, L"verify --central --db \"" +
                                std::wstring(connInfo.begin(), connInfo.end()) + L"\"");
    EXPECT_EQ(verify.status, 0u) << verify.output;
    EXPECT_NE(verify.output.find(": whole, 3 rows"), std::string::npos) << verify.output;
    const ProgramRun report =
        RunProgram(kxaudit, L"report --central --format csv --db \"" +
                                std::wstring(connInfo.begin(), connInfo.end()) + L"\"");
    // The matched row starts with the two identifiers given to the journal above.
    EXPECT_NE(report.output.find("0042,07,2"), std::string::npos) << report.output;

    // The blocklist comes to the file beside the journal.
    const std::wstring dbOption =
        L" --db \"" + std::wstring(connInfo.begin(), connInfo.end()) + L"\"";
    EXPECT_EQ(RunProgram(kxaudit, L"card block 1A2B3C4D --reason lost" + dbOption).status, 0u);
    const ProgramRun pulled = RunProgram(kxaudit, L"pull" + journal + dbOption);
    EXPECT_EQ(pulled.status, 0u) << pulled.output;
    std::ifstream list(folder / "KXCardList.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(list)),
                           std::istreambuf_iterator<char>());
    // The file is read in binary, so the entry must sit on a line of its own, ended by a bare \n
    // and not on the first line.
    EXPECT_NE(text.find("\nblocked 1A2B3C4D lost\n"), std::string::npos) << text;
    // The stream is closed before remove_all, since Windows won't delete a file that is still
    // open.
    list.close();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace kx::wintest
