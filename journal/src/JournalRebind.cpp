// A bound installation that finds a journal kept elsewhere: the copy of another counter's folder,
// a counter carried to another computer, a folder given another shop or counter, or a journal
// from before binding. Nothing is written into it; it is sealed and a new journal goes on after
// it, so every row it holds stays where a ship and kxaudit find it.

#include "journal/CounterJournal.h"
#include "journal/JournalSeal.h"
#include "platform/MachineId.h"

namespace kx {
namespace {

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

}  // namespace

std::string ThisMachine() {
    const std::string machine = MachineId();
    return machine.empty() ? "unknown" : machine;
}

std::optional<CounterJournal::Rebound> CounterJournal::RebindIfKeptElsewhere() {
    std::error_code error;
    if (!binding_ || file_.empty() || !std::filesystem::exists(file_, error)) {
        return std::nullopt;
    }
    JournalHead head;
    std::string why;
    {
        const JournalFile old(file_);  // closed again before the file is moved
        head.id = old.id();
        head.seq = old.HeadSeq();
        if (head.seq == 0) {
            return std::nullopt;  // its first write binds it
        }
        why = Difference(old.RowsAfter(0, 1).front(), *binding_, identity_);
        if (why.empty()) {
            return std::nullopt;
        }
        head.hash = old.RowsAfter(head.seq - 1, 1).front().hash;
    }
    CloseStore();  // a file still open can't be moved on Windows
    try {
        const SealedJournal sealed = SealJournal(file_, {head, why}, identity_, clock_, binding_);
        broken_.reset();
        return Rebound{why, sealed.setAside};
    } catch (const JournalError&) {
        // Another program of the installation may hold it open: money waits, as for a broken one.
        IntegrityReport kept;
        kept.problem = why + ", and it could not be set aside";
        broken_ = kept;
        brokenStamp_ = FilesStamp();
        throw;
    }
}

}  // namespace kx
