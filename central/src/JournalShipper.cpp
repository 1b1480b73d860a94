#include "central/JournalShipper.h"

#include <algorithm>
#include <limits>

#include "central/CentralRows.h"
#include "central/CentralSchema.h"
#include "journal/JournalFile.h"
#include "journal/JournalShipping.h"
#include "platform/Utf8Path.h"

namespace kx {
namespace {

std::string HexBytea(std::span<const uint8_t> bytes) {
    return "\\x" + HexText(bytes);
}

// The journal's central head, read through kx_ship_head, which adds a journal not seen before
// (binding it to the calling counter) and refuses one of another counter. Within a transaction,
// the journal stays locked until it ends.
struct CentralJournal {
    std::string number;    // journal_no
    int64_t head = 0;      // shipped_seq
    std::string headHash;  // shipped_hash, hex
    std::string holder;    // "shop S counter C"
};

CentralJournal Head(const CentralDatabase& db, const JournalId& id) {
    const auto [number, head, headHash, holder] =
        db.QueryOne<std::string, int64_t, std::optional<std::string>, std::string>(
            "SELECT journal_no, shipped_seq, encode(shipped_hash, 'hex'), holder FROM "
            "kx_ship_head($1)",
            {HexBytea(id)});
    return {number, head, headHash.value_or(""), holder};
}

bool SameRow(const CentralDatabase& db, const CentralJournal& journal, const JournalFile& file,
             int64_t seq) {
    const std::optional<JournalRow> local = file.RowAt(seq);
    const std::optional<bool> same = db.QueryValue<std::optional<bool>>(
        "SELECT kx_ship_row_hash($1, $2) = $3",
        {journal.number, std::to_string(seq), local ? HexBytea(local->hash) : std::string()});
    return local && same == true;
}

// The journal does not continue the central chain of its id at `head`: where the two part, found
// by halving (rows up to the last alike are alike, since each hash covers all before it).
CentralError ChainsPart(const CentralDatabase& db, const CentralJournal& journal,
                        const JournalFile& file, int64_t head, const std::string& centralCounter) {
    const int64_t localHead = file.HeadSeq();
    const std::optional<JournalRow> last = file.RowAt(localHead);
    int64_t alike = 0;  // rows 1 to alike are the same on both sides
    int64_t differ = std::min(head, localHead) + 1;
    while (differ - alike > 1) {
        const int64_t middle = alike + (differ - alike) / 2;
        (SameRow(db, journal, file, middle) ? alike : differ) = middle;
    }
    const std::string local =
        last ? " (shop " + last->shop + " counter " + last->counter + ")" : "";
    const std::string central = "the central database's journal J" + journal.number +
                                " of the same id (" + centralCounter + ")";
    const std::string path = PathToUtf8(file.path());
    if (differ > localHead) {
        return CentralError(CentralError::Reason::ChainsPart,
                            "the journal " + path + local + " ends at row " +
                                std::to_string(localHead) + ", but " + central +
                                " holds rows up to " + std::to_string(head) +
                                ": a journal restored from an older copy? Nothing shipped");
    }
    return CentralError(CentralError::Reason::ChainsPart,
                        "the journal " + path + local + " and " + central + " part at row " +
                            std::to_string(differ) +
                            ": a copy of a counter's journal written on by another counter? "
                            "Nothing shipped");
}

// One batch in one transaction. The journal's row in kx_journals is locked first, so two ships
// of one journal from anywhere take turns; the head read under that lock says where to go on.
// kx_ship_staged checks the rows again on the server, which trusts no counter's own check.
struct Batch {
    int64_t head = 0;  // the database's head after the batch
    int64_t rows = 0;  // shipped in it; 0 when there was nothing left to ship
};

Batch ShipBatch(const CentralDatabase& db, const JournalFile& file, int64_t batchRows,
                std::optional<int64_t> sealedAt) {
    CentralTransaction batch(db);
    const CentralJournal journal = Head(db, file.id());
    const int64_t head = journal.head;
    const int64_t last = sealedAt.value_or(std::numeric_limits<int64_t>::max());
    if (head > last) {
        if (SameRow(db, journal, file, last)) {
            return {head, 0};
        }
        throw ChainsPart(db, journal, file, head, journal.holder);
    }
    if (head > 0) {
        const std::optional<JournalRow> atHead = file.RowAt(head);
        if (!atHead || HexText(atHead->hash) != journal.headHash) {
            throw ChainsPart(db, journal, file, head, journal.holder);
        }
    }
    const std::vector<JournalRow> rows = file.RowsAfter(head, std::min(batchRows, last - head));
    if (rows.empty()) {
        return {head, 0};  // nothing to commit
    }
    db.CopyIn("COPY pg_temp.kx_staging (" + CopyColumnList() + ") FROM STDIN",
              CopyRowsData(FieldAs<int64_t>(journal.number), rows));
    db.Query("SELECT kx_ship_staged($1)", {journal.number});
    batch.Commit();
    return {rows.back().seq, static_cast<int64_t>(rows.size())};
}

}  // namespace

ShipReport ShipJournal(const std::filesystem::path& journal, const CentralDatabase& db,
                       const ShipSettings& settings, std::optional<int64_t> sealedAt) {
    const JournalFile file(journal);
    db.LimitEachWait();
    const std::string central = CentralId(db);
    db.Query("SELECT kx_ship_open()");
    const CentralJournal registered = Head(db, file.id());
    ShipReport report;
    report.centralHead = registered.head;
    if (const int64_t remembered = file.ShippedTo(central); remembered > registered.head) {
        report.journalRemembered = remembered;
    }
    for (;;) {
        const Batch batch = ShipBatch(db, file, settings.batchRows, sealedAt);
        report.centralHead = batch.head;
        if (batch.rows == 0) {
            break;
        }
        report.rows += batch.rows;
        ++report.batches;
        RecordShipped(journal, central, batch.head);
        if (settings.afterBatch) {
            settings.afterBatch(report);
        }
    }
    // A ship before could not record it; a sealed journal's mark stops where it was sealed.
    const int64_t held = std::min(report.centralHead, sealedAt.value_or(file.HeadSeq()));
    if (report.batches == 0 && held > file.ShippedTo(central)) {
        RecordShipped(journal, central, held);
    }
    return report;
}

}  // namespace kx
