// kxaudit verify: SQLite's integrity check, the hash chain and what each row holds, of each
// journal and the sealed journals its history goes back to; and a journal against the row and
// hash printed on kept receipts.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "AuditText.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "ReceiptAnchor.h"

namespace kx::audit {
namespace {

std::string RowCount(int64_t rows) {
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

std::string Broken(const IntegrityReport& report) {
    return report.firstBrokenSeq != 0
               ? "broken at row " + std::to_string(report.firstBrokenSeq) + ": " + report.problem
               : "broken: " + report.problem;
}

// A line of the answer, safe to show whatever the journal holds.
void Say(const std::string& line) {
    std::printf("%s\n", Printable(line).c_str());
}

// One line on the journal; false when it is not as it should be.
bool SayVerdict(const JournalSource& source) {
    std::vector<JournalRow> rows;
    const IntegrityReport report = source.file.VerifyAndRead(rows);
    const std::string name = PathText(source.path);
    if (!source.sealedAt) {
        Say(name + ": " + (report.whole() ? "whole, " + RowCount(report.rows) : Broken(report)));
        return report.whole();
    }
    const int64_t kept = source.sealedAt->sealed.seq;
    if (const auto problem = SealedPartProblem(source, report, rows)) {
        Say(name + ": sealed, and " + *problem);
        return false;
    }
    std::string verdict = "sealed (" + source.sealedAt->reason + "): whole up to row " +
                          std::to_string(kept) + ", where " + PathText(source.goesOnIn) +
                          " goes on";
    if (!report.whole()) {
        verdict += "; after it, set aside by the seal, " + Broken(report);
    } else if (report.rows > kept) {
        verdict += "; rows " + std::to_string(kept + 1) + " to " + std::to_string(report.rows) +
                   " are set aside by the seal";
    }
    Say(name + ": " + verdict);
    return true;
}

}  // namespace

int RunVerify(std::span<const std::string> args) {
    const AuditArguments arguments = ParseAuditArguments(args, {"--central", "--db", "--receipt"});
    if (arguments.central) {
        return RunCentralVerify(arguments);
    }
    if (!arguments.receipts.empty() && arguments.journals.size() > 1) {
        throw UsageError("--receipt goes with one journal");
    }
    std::vector<HistoryNote> notes;
    // Every journal readable before any verdict.
    const std::vector<JournalSource> sources = OpenHistory(JournalPaths(arguments), notes);
    bool whole = true;
    for (const HistoryNote& note : notes) {
        Say(note.text);
        whole = whole && !note.gap;
    }
    for (const JournalSource& source : sources) {
        whole = SayVerdict(source) && whole;
    }
    for (const ReceiptAnchor& receipt : arguments.receipts) {
        const ReceiptCheck check = CheckReceipt(sources.front().file, receipt);
        Say(check.line);
        whole = whole && check.holds;
    }
    return whole ? 0 : 1;
}

}  // namespace kx::audit
