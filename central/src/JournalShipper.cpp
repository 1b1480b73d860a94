#include "central/JournalShipper.h"

#include "central/CentralSchema.h"
#include "journal/JournalFile.h"
#include "journal/JournalShipping.h"

namespace kx {
namespace {

// The columns of kx_rows in the order of a COPY line.
constexpr const char* kCopyRows =
    "COPY kx_staging (journal_no, seq, kind, utc_ms, utc_offset_s, shop, counter, program, serial, "
    "card_check, balance, points, amount, direction, intent_seq, outcome, refusal, settlement, "
    "hash) FROM STDIN";

// COPY's text format: tab between fields, \N for NULL, backslash escapes.
class CopyLines {
  public:
    void Integer(int64_t value) { Field(std::to_string(value)); }
    template <typename T>
    void Optional(const std::optional<T>& value) {
        if (value) {
            Integer(static_cast<int64_t>(*value));
        } else {
            Field("\\N");
        }
    }
    void Text(const std::string& text) {
        std::string escaped;
        for (const char c : text) {
            switch (c) {
                case '\\':
                    escaped += "\\\\";
                    break;
                case '\t':
                    escaped += "\\t";
                    break;
                case '\n':
                    escaped += "\\n";
                    break;
                case '\r':
                    escaped += "\\r";
                    break;
                default:
                    escaped += c;
            }
        }
        Field(escaped);
    }
    void Bytes(std::span<const uint8_t> bytes) { Field("\\\\x" + HexText(bytes)); }
    void EndLine() {
        data_ += '\n';
        first_ = true;
    }
    const std::string& data() const { return data_; }

  private:
    void Field(const std::string& field) {
        if (!first_) {
            data_ += '\t';
        }
        data_ += field;
        first_ = false;
    }

    std::string data_;
    bool first_ = true;
};

std::string CopyData(int64_t journalNo, const std::vector<JournalRow>& rows) {
    CopyLines out;
    for (const JournalRow& row : rows) {
        out.Integer(journalNo);
        out.Integer(row.seq);
        out.Integer(static_cast<int64_t>(row.kind));
        out.Integer(row.utcMillis);
        out.Integer(row.utcOffsetSeconds);
        out.Text(row.shop);
        out.Text(row.counter);
        out.Text(row.program);
        out.Text(row.serial);
        out.Text(row.check);
        out.Optional(row.balance);
        out.Optional(row.points);
        out.Integer(row.amount);
        out.Optional(row.direction);
        out.Optional(row.intentSeq == 0 ? std::nullopt : std::optional(row.intentSeq));
        out.Optional(row.outcome);
        out.Integer(static_cast<int64_t>(row.refusal));
        out.Optional(row.settlement);
        out.Bytes(row.hash);
        out.EndLine();
    }
    return out.data();
}

std::string HexBytea(std::span<const uint8_t> bytes) {
    return "\\x" + HexText(bytes);
}

struct CentralJournal {
    std::string number;  // journal_no
    int64_t head = 0;    // shipped_seq
};

CentralJournal Register(const CentralDatabase& db, const JournalId& id) {
    db.Query("INSERT INTO kx_journals (journal_id) VALUES ($1) ON CONFLICT DO NOTHING",
             {HexBytea(id)});
    const QueryRows row = db.Query(
        "SELECT journal_no, shipped_seq FROM kx_journals WHERE journal_id = $1", {HexBytea(id)});
    return {*row.rows[0][0], std::stoll(*row.rows[0][1])};
}

// One batch in one transaction. The journal's row in kx_journals is locked first, so two ships
// of one journal from anywhere take turns; the head read under that lock says where to go on.
struct Batch {
    int64_t head = 0;  // the database's head after the batch
    int64_t rows = 0;  // shipped in it; 0 when there was nothing left to ship
};

void RollBack(const CentralDatabase& db) {
    try {
        db.Execute("ROLLBACK");
    } catch (const CentralError&) {  // a connection that broke took the transaction with it
    }
}

Batch ShipBatch(const CentralDatabase& db, const CentralJournal& journal, const JournalFile& file,
                int64_t batchRows) {
    db.Execute("BEGIN");
    try {
        const QueryRows locked =
            db.Query("SELECT shipped_seq FROM kx_journals WHERE journal_no = $1 FOR NO KEY UPDATE",
                     {journal.number});
        const int64_t head = std::stoll(*locked.rows[0][0]);
        const std::vector<JournalRow> rows = file.RowsAfter(head, batchRows);
        if (rows.empty()) {
            db.Execute("ROLLBACK");
            return {head, 0};
        }
        db.CopyIn(kCopyRows, CopyData(std::stoll(journal.number), rows));
        db.Execute("INSERT INTO kx_rows SELECT * FROM kx_staging ON CONFLICT DO NOTHING");
        const JournalRow& last = rows.back();
        db.Query(
            "UPDATE kx_journals SET shipped_seq = $2, shipped_hash = $3, shop = $4, "
            "counter = $5, last_shipped = now() WHERE journal_no = $1",
            {journal.number, std::to_string(last.seq), HexBytea(last.hash), last.shop,
             last.counter});
        db.Execute("COMMIT");
        return {last.seq, static_cast<int64_t>(rows.size())};
    } catch (...) {
        RollBack(db);
        throw;
    }
}

}  // namespace

ShipReport ShipJournal(const std::filesystem::path& journal, const CentralDatabase& db,
                       const ShipSettings& settings) {
    const JournalFile file(journal);
    const std::string central = CentralId(db);
    db.Execute("CREATE TEMP TABLE IF NOT EXISTS kx_staging (LIKE kx_rows) ON COMMIT DELETE ROWS");
    const CentralJournal registered = Register(db, file.id());
    ShipReport report;
    report.centralHead = registered.head;
    if (const int64_t remembered = file.ShippedTo(central); remembered > registered.head) {
        report.journalRemembered = remembered;
    }
    for (;;) {
        const Batch batch = ShipBatch(db, registered, file, settings.batchRows);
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
    if (report.batches == 0 && report.centralHead > file.ShippedTo(central)) {
        RecordShipped(journal, central, report.centralHead);  // a ship before could not record it
    }
    return report;
}

}  // namespace kx
