// libFuzzer target: any bytes as a journal file. Opening, verifying and reading must never crash,
// hang or read out of bounds; a journal found whole gives every row it verified; and whatever a
// row holds, kxaudit shows it as text without control characters and as valid UTF-8 in JSON.

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "AuditText.h"
#include "JournalStore.h"
#include "OutputTable.h"
#include "journal/JournalFile.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool ValidUtf8(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = kx::audit::Utf8Length(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

void CheckShown(const std::string& text) {
    const std::string shown = kx::audit::Printable(text);
    for (const char c : shown) {
        Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
    Check(ValidUtf8(shown));
    Check(ValidUtf8(kx::audit::JsonString(text)));
}

// A small whole journal: a link, a read, a payment whose answer was lost, and its re-read.
void WriteSeed(const fs::path& file) {
    using namespace kx;
    sqlite::Connection db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite::Transaction seed(db);
    journal::CreateJournalTables(db);
    JournalRow rows[4];
    rows[0] = LinkRow({{JournalId{1}, 3, RowHash{2}}, "fuzz seed"});
    rows[1].kind = RowKind::Observation;
    rows[1].serial = "1A2B3C4D";
    rows[1].check = "ccOk";
    rows[1].balance = 1000;
    rows[1].points = 5;
    rows[2].kind = RowKind::Intent;
    rows[2].serial = "1A2B3C4D";
    rows[2].balance = 1000;
    rows[2].amount = 250;
    rows[2].direction = MoneyDirection::Debit;
    rows[3].kind = RowKind::Outcome;
    rows[3].serial = "1A2B3C4D";
    rows[3].intentSeq = 3;
    rows[3].outcome = MoneyOutcome::Unknown;
    for (JournalRow& row : rows) {
        const journal::Head head = journal::ReadHead(db);
        row.seq = head.seq + 1;
        row.utcMillis = 1714528800000 + row.seq * 1000;
        row.utcOffsetSeconds = 8 * 3600;
        row.shop = "0042";
        row.counter = "07";
        row.program = "KXNetPayTerminal";
        row.hash = ChainHash(head.hash, head.id, row);
        journal::AppendRow(db, row);
    }
    seed.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("KX_FUZZ_SEEDS")) {
        const fs::path seed = fs::path(seeds) / "whole-journal.db";
        fs::remove(seed);
        WriteSeed(seed);
        Check(kx::JournalFile(seed).Verify().whole());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path file =
        fs::temp_directory_path() / ("kx-fuzz-journal-" + std::to_string(getpid()) + ".db");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(fs::path(file.string() + suffix));
    }
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const kx::JournalFile journal(file);
        std::vector<kx::JournalRow> rows;
        const kx::IntegrityReport report = journal.VerifyAndRead(rows);
        Check(static_cast<int64_t>(rows.size()) == report.rows);
        for (const kx::JournalRow& row : journal.Rows()) {
            for (const std::string* text :
                 {&row.shop, &row.counter, &row.program, &row.serial, &row.check}) {
                CheckShown(*text);
            }
            kx::audit::LocalTime(row);
        }
    } catch (const kx::JournalError&) {
        // not a journal, or one that refuses to be read: said in one line
    }
    return 0;
}
