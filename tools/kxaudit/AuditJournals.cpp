/*
 * Gathers a journal history and reads its rows. OpenHistory opens each given path once per journal
 * id, then follows each journal's first-row link to the sealed journal it continues, found beside
 * it by name and id, and keeps following links from those. LoadJournals prints OpenHistory's notes
 * and checks every source unless told not to. It then cuts each sealed source down to the rows its
 * link covers and names the results J1, J2 and so on. MoneyActions groups one loaded journal's
 * intent, outcome and confirmation rows by the intent's seq and settles each action's state.
 */
#include "AuditJournals.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "AuditText.h"
#include "platform/Utf8Path.h"

namespace kx::audit {

namespace {

namespace fs = std::filesystem;

// Linear scan by journal id. It serves both to skip a path given twice and to stop following a
// link to a journal already held.
bool Holds(const std::vector<JournalSource>& sources, const JournalId& id) {
    return std::any_of(sources.begin(), sources.end(),
                       [&](const JournalSource& source) { return source.file.id() == id; });
}

// The link a journal starts with: its first row, or its second after a binding.
std::optional<JournalLink> FirstLink(const JournalFile& file) {
    // Reads at most two rows from the start. A binding row is skipped only when a second row
    // follows it, so a journal holding just a binding passes that row itself to LinkOf.
    const std::vector<JournalRow> first = file.RowsAfter(0, 2);
    if (first.empty()) {
        return std::nullopt;
    }
    const bool bound = first.front().kind == RowKind::Binding && first.size() == 2;
    return LinkOf(first[bound ? 1 : 0]);
}

// "<stem>.sealed-*<ext>" beside `journal` that holds `id`.
std::optional<fs::path> SealedFile(const fs::path& journal, const JournalId& id) {
    // For journal data/kx.jnl this scans data for names starting kx.sealed- with extension .jnl
    // and opens each one to compare its id. It returns the first match in directory order.
    const std::string prefix = journal.stem().string() + ".sealed-";
    std::error_code error;
    // With the error_code overload, a folder that cannot be listed yields no entries instead of
    // throwing. An empty parent means the current folder.
    for (const auto& entry : fs::directory_iterator(
             journal.parent_path().empty() ? fs::path(".") : journal.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || entry.path().extension() != journal.extension()) {
            continue;
        }
        try {
            if (JournalFile(entry.path()).id() == id) {
                return entry.path();
            }
        } catch (const JournalError&) {
            // not the one: a sealed file that no longer reads is left to verify
        }
    }
    return std::nullopt;
}

// Both a broken journal and a bad sealed part are reported as a BrokenChain error with this
// wording.
JournalError Refused(const fs::path& path, const std::string& why) {
    return JournalError(JournalError::Reason::BrokenChain,
                        "Unable to read the journal " + PathToUtf8(path) + ": " + why +
                            "; kxaudit verify says more, and --unverified reads it unchecked.");
}

}  // namespace

std::vector<JournalSource> OpenHistory(const std::vector<fs::path>& paths,
                                       std::vector<HistoryNote>& notes) {
    std::vector<JournalSource> sources;
    for (const fs::path& path : paths) {
        JournalFile file(path);
        // A second path to the same journal id is noted, not as a gap, and skipped, so each
        // journal's rows are read once.
        if (Holds(sources, file.id())) {
            notes.push_back({PathToUtf8(path) + " is journal " + HexText(file.id()) +
                                 ", given before: read once",
                             false});
            continue;
        }
        sources.push_back({path, std::move(file), std::nullopt, {}});
    }
    // Links of the journals found so far, then of those they found.
    for (size_t i = 0; i < sources.size(); ++i) {
        // Indexing instead of a range loop lets sealed journals appended below be visited in turn,
        // so a chain of seals A, B, C is followed to its end. The Holds check keeps a link to a
        // journal already held from being followed again, which also ends any loop of links.
        const auto link = FirstLink(sources[i].file);
        if (!link || Holds(sources, link->sealed.id)) {
            continue;
        }
        // Copied before the push_back below, because that call may move the elements and leave a
        // reference into sources[i] dangling.
        const fs::path goesOnIn = sources[i].path;
        const auto sealed = SealedFile(goesOnIn, link->sealed.id);
        // A sealed journal that is not found is noted as a gap, and loading goes on without it.
        if (!sealed) {
            notes.push_back({PathToUtf8(goesOnIn) + " goes on after row " +
                                 std::to_string(link->sealed.seq) + " of journal " +
                                 HexText(link->sealed.id) + ", which is not beside it",
                             true});
            continue;
        }
        sources.push_back({*sealed, JournalFile(*sealed), link, goesOnIn});
    }
    return sources;
}

std::optional<std::string> SealedPartProblem(const JournalSource& source,
                                             const IntegrityReport& report,
                                             const std::vector<JournalRow>& rows) {
    // Called only for sources that came from a link, so sealedAt is set.
    const JournalLink& link = *source.sealedAt;
    const std::string where = "row " + std::to_string(link.sealed.seq) + ", where " +
                              PathToUtf8(source.goesOnIn) + " goes on,";
    // The sealed journal need only be whole up to the linked row. With link seq 12, report.rows
    // must reach 12 and rows[11] must carry the link's hash; damage after row 12 does not matter,
    // since LoadJournals cuts those rows off.
    if (report.rows < link.sealed.seq) {
        return where + " is not reached: " + report.problem;
    }
    // Seq 0 links to the journal's start, whose hash ChainStart derives from the file id.
    const RowHash kept = link.sealed.seq == 0 ? ChainStart(source.file.id())
                                              : rows[static_cast<size_t>(link.sealed.seq - 1)].hash;
    if (kept != link.sealed.hash) {
        return where + " does not carry the hash its link names";
    }
    return std::nullopt;
}

std::vector<LoadedJournal> LoadJournals(const std::vector<fs::path>& paths, bool unverified) {
    std::vector<HistoryNote> notes;
    std::vector<JournalSource> sources = OpenHistory(paths, notes);
    for (const HistoryNote& note : notes) {
        std::fprintf(stderr, "kxaudit: %s.\n", note.text.c_str());
    }
    std::vector<LoadedJournal> journals;
    for (const JournalSource& source : sources) {
        std::vector<JournalRow> rows;
        // Unverified reading skips every check, the sealed-part one included, but sealed journals
        // are still trimmed below.
        if (unverified) {
            rows = source.file.Rows();
        } else {
            // The report reads rows in seq order, never through an index: see SqliteCheck.
            const IntegrityReport report = source.file.VerifyAndRead(rows, SqliteCheck::RowsOnly);
            if (source.sealedAt) {
                if (const auto problem = SealedPartProblem(source, report, rows)) {
                    throw Refused(source.path, "in its sealed part, " + *problem);
                }
            } else if (!report.whole()) {
                // firstBrokenSeq 0 means the report names no row, so the message gives only the
                // problem.
                throw Refused(source.path, report.firstBrokenSeq == 0
                                               ? "it is broken: " + report.problem
                                               : "it is broken at row " +
                                                     std::to_string(report.firstBrokenSeq) + ": " +
                                                     report.problem);
            }
        }
        if (source.sealedAt) {
            // Keeps rows up to the linked seq. With seq 12 and 20 rows read, 8 are dropped, and a
            // journal with fewer than 12 rows is kept as it is.
            rows.resize(std::min(rows.size(), static_cast<size_t>(source.sealedAt->sealed.seq)));
        }
        // Names follow the position in sources, so the given journals come first and the sealed
        // ones after them, in the order found.
        journals.push_back({"J" + std::to_string(journals.size() + 1), source.path,
                            source.file.id(), std::move(rows)});
    }
    return journals;
}

std::string RowName(const LoadedJournal& journal, int64_t seq) {
    return journal.name + "#" + std::to_string(seq);
}

std::vector<MoneyAction> MoneyActions(const LoadedJournal& journal) {
    // Keyed by the intent's seq, so the list comes out in seq order. Outcome and confirmation rows
    // count only when their intent row came earlier in the rows, and a later one for the same
    // intent replaces an earlier one.
    std::map<int64_t, MoneyAction> actions;
    for (const JournalRow& row : journal.rows) {
        if (row.kind == RowKind::Intent) {
            // The pointers are into journal.rows, so the returned actions are usable only while
            // that journal lives and its rows stay unchanged.
            actions[row.seq].intent = &row;
        } else if (row.kind == RowKind::Outcome && actions.contains(row.intentSeq)) {
            actions[row.intentSeq].outcome = &row;
        } else if (row.kind == RowKind::Confirmation && actions.contains(row.intentSeq)) {
            actions[row.intentSeq].confirmation = &row;
        }
    }
    std::vector<MoneyAction> list;
    for (auto& [seq, action] : actions) {
        const std::optional<MoneyOutcome> outcome =
            action.outcome ? action.outcome->outcome : std::nullopt;
        // A Done, Refused or Failed outcome decides the state. Only an Unknown or missing outcome
        // lets a confirmation decide it, and with neither the action stays Unknown.
        if (outcome == MoneyOutcome::Done) {
            action.state = MoneyOutcome::Done;
            action.balanceAfter = action.outcome->balance;
        } else if (outcome == MoneyOutcome::Refused) {
            action.state = MoneyOutcome::Refused;
        } else if (outcome == MoneyOutcome::Failed) {
            action.state = MoneyOutcome::Failed;
        } else if (action.confirmation) {
            const bool applied = action.confirmation->settlement == Settlement::Applied;
            // Any settlement other than Applied counts as Failed, with no balance.
            action.state = applied ? MoneyOutcome::Done : MoneyOutcome::Failed;
            action.balanceAfter = applied ? action.confirmation->balance : std::nullopt;
        }
        list.push_back(action);
    }
    return list;
}

}  // namespace kx::audit
