// A bound installation that finds a journal kept elsewhere: the copy of another counter's folder,
// a counter carried to another computer, a folder given another shop or counter, or a journal
// from before binding. Nothing is written into it; it is sealed and a new journal goes on after
// it, so every row it holds stays where a ship and kxaudit find it.

#include "JournalStore.h"
#include "journal/CounterJournal.h"
#include "journal/JournalSeal.h"
#include "platform/FileLock.h"
#include "platform/MachineId.h"

namespace kx {
namespace {

// Longer than a seal takes: the programs of a folder started together wait for the first.
constexpr std::chrono::seconds kBindLockWait{10};

// What sets the journal's first row apart from this installation; empty when nothing does. The
// machine's id and the folder are not repeated: the operator sees this line.
std::string Difference(const JournalRow& first, const InstallationBinding& here,
                       const JournalIdentity& who) {
    const std::optional<InstallationBinding> there = BindingOf(first);
    if (!there) {
        return "it is bound to no installation";
    }
    std::string why;
    const auto add = [&why](bool differs, const char* what) {
        if (differs) {
            why += (why.empty() ? "" : ", ") + std::string(what);
        }
    };
    add(there->machine != here.machine, "another machine");
    add(there->folder != here.folder, "another folder");
    add(first.shop != who.shop, "another shop");
    add(first.counter != who.counter, "another counter");
    return why.empty() ? why : "it is bound to " + why;
}

// The journal's head and what sets it apart from this installation; nothing when it is its own,
// missing or without rows (its first write binds it).
std::optional<std::pair<JournalHead, std::string>> KeptElsewhere(const std::filesystem::path& file,
                                                                 const InstallationBinding& here,
                                                                 const JournalIdentity& who) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return std::nullopt;
    }
    const JournalFile old(file);  // closed again before the file is moved
    JournalHead head{old.id(), old.HeadSeq(), {}};
    if (head.seq == 0) {
        return std::nullopt;
    }
    std::string why = Difference(old.RowsAfter(0, 1).front(), here, who);
    if (why.empty()) {
        return std::nullopt;
    }
    head.hash = old.RowsAfter(head.seq - 1, 1).front().hash;
    return std::pair{head, why};
}

// "<journal>.bind-lock" beside the journal.
std::filesystem::path BindLockPath(const std::filesystem::path& file) {
    std::filesystem::path path = file;
    path += ".bind-lock";
    return path;
}

}  // namespace

std::string ThisMachine() {
    const std::string machine = MachineId();
    return machine.empty() ? "unknown" : machine;
}

std::optional<CounterJournal::Rebound> CounterJournal::RebindIfKeptElsewhere() {
    if (!binding_ || file_.empty()) {
        return std::nullopt;
    }
    // Programs of one folder started together must not each set the journal aside: one looks and
    // seals at a time, and the next finds the new journal its own. A folder where the lock file
    // can't be made (read-only, or none yet) has no journal that could be set aside either.
    const FileLock lock(BindLockPath(file_), kBindLockWait);
    if (lock.Busy()) {
        throw journal::Failure(journal::Access::Write, file_, JournalError::Reason::Locked,
                               "another program of the folder held it for " +
                                   std::to_string(kBindLockWait.count()) +
                                   " seconds while setting it aside");
    }
    const auto kept = KeptElsewhere(file_, *binding_, identity_);
    if (!kept) {
        return std::nullopt;
    }
    const auto& [head, why] = *kept;
    CloseStore();  // a file still open can't be moved on Windows
    try {
        const SealedJournal sealed = SealJournal(file_, {head, why}, identity_, clock_, binding_);
        broken_.reset();
        return Rebound{why, sealed.setAside};
    } catch (const JournalError&) {
        // Another program of the installation may hold it open: money waits, as for a broken one.
        IntegrityReport report;
        report.problem = why + ", and it could not be set aside";
        broken_ = report;
        brokenStamp_ = FilesStamp();
        throw;
    }
}

}  // namespace kx
