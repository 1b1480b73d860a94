// kxaudit verify: SQLite's integrity check, the hash chain and what each row holds, of each
// journal and the sealed journals its history goes back to; and a journal against the row and
// hash printed on kept receipts.

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "AuditText.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "ReceiptAnchor.h"
#include "Verdicts.h"
#include "platform/Utf8Path.h"

namespace kx::audit {
namespace {

// 1 gives "1 row"; 0 and 2 give "0 rows" and "2 rows".
std::string RowCount(int64_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// A firstBrokenSeq of 0 means the report names no row, so the row is left out. Seq 7 with problem
// "x" gives "broken at row 7: x"; seq 0 gives "broken: x".
std::string Broken(const IntegrityReport& report) {
    return report.firstBrokenSeq != 0
               ? "broken at row " + std::to_string(report.firstBrokenSeq) + ": " + report.problem
               : "broken: " + report.problem;
}

// The verdict on the journal.
void AddVerdict(const JournalSource& source, Verdicts& verdicts) {
    std::vector<JournalRow> rows;
    // VerifyAndRead fills `rows` as well as returning the report; the sealed branch passes both on
    // to SealedPartProblem.
    const IntegrityReport report = source.file.VerifyAndRead(rows);
    const std::string name = PathToUtf8(source.path);
    if (!source.sealedAt) {
        verdicts.Add(name, report.whole(),
                     report.whole() ? "whole, " + RowCount(report.rows) : Broken(report));
        return;
    }
    // The seq of the last row the seal keeps; rows after it are judged only as set aside.
    const int64_t kept = source.sealedAt->sealed.seq;
    // A problem in the kept part fails the verdict, whatever the report says about the rows after
    // it.
    if (const auto problem = SealedPartProblem(source, report, rows)) {
        verdicts.Add(name, false, "sealed, and " + *problem);
        return;
    }
    std::string verdict = "sealed (" + source.sealedAt->reason + "): whole up to row " +
                          std::to_string(kept) + ", where " + PathToUtf8(source.goesOnIn) +
                          " goes on";
    // Past this point the verdict holds; breakage or extra rows after the seal only add text. With
    // kept 8 and 12 whole rows, it adds "rows 9 to 12 are set aside by the seal".
    if (!report.whole()) {
        verdict += "; after it, set aside by the seal, " + Broken(report);
    } else if (report.rows > kept) {
        verdict += "; rows " + std::to_string(kept + 1) + " to " + std::to_string(report.rows) +
                   " are set aside by the seal";
    }
    verdicts.Add(name, true, verdict);
}

}  // namespace

int RunVerify(const AuditArguments& arguments) {
    if (arguments.central) {
        return RunCentralVerify(arguments);
    }
    // Each receipt is checked against sources.front() alone, so receipts with several journals are
    // refused before anything is opened.
    if (!arguments.receipts.empty() && arguments.journals.size() > 1) {
        throw UsageError("--receipt goes with one journal");
    }
    std::vector<HistoryNote> notes;
    // Every journal readable before any verdict.
    const std::vector<JournalSource> sources = OpenHistory(JournalPaths(arguments), notes);
    Verdicts verdicts;
    // History notes come first in the output; a note marked as a gap is a failing verdict.
    for (const HistoryNote& note : notes) {
        verdicts.Add("", !note.gap, note.text);
    }
    for (const JournalSource& source : sources) {
        AddVerdict(source, verdicts);
    }
    for (const ReceiptAnchor& receipt : arguments.receipts) {
        const ReceiptCheck check = CheckReceipt(sources.front().file, receipt);
        verdicts.Add("", check.holds, check.line);
    }
    // Print writes every verdict, and its exit code is the command's.
    return verdicts.Print(arguments.format);
}

}  // namespace kx::audit
