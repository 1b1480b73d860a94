/*
 * Sets a journal aside under a dated name and starts a fresh journal at the old path that links
 * back to it. SealJournal takes the stamp from SealedName and a free name from FreeName, then
 * moves the main file, its -wal and its -shm. It then opens a CounterJournal at the original path,
 * binds it when a binding is given, and writes the link row through StartAfter, whose seq it
 * returns. When there is no journal, no move is made; a failed move throws before the new journal
 * is made.
 */
#include "journal/JournalSeal.h"

#include <chrono>
#include <cstdio>

#include "JournalStore.h"
#include "platform/Utf8Path.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

fs::path WithSuffix(fs::path file, const char* suffix) {
    file += suffix;
    return file;
}

// The name, or the first of name-2, name-3 ... that no file, -wal or -shm takes. Names are built
// as paths: a journal's name may have no spelling in the ANSI code page.
fs::path FreeName(const fs::path& file, const fs::path& stem) {
    std::error_code error;
    // The first candidate has no suffix, and the second adds "-2" before the extension. The loop
    // runs until a free name turns up.
    for (int n = 1;; ++n) {
        fs::path name = stem;
        name += n == 1 ? "" : "-" + std::to_string(n);
        name += file.extension();
        const fs::path candidate = file.parent_path() / name;
        if (!fs::exists(candidate, error) && !fs::exists(WithSuffix(candidate, "-wal"), error)) {
            return candidate;
        }
    }
}

void Move(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // A missing source, such as a journal with no -shm file, is skipped without a word.
    if (!fs::exists(from, error)) {
        return;
    }
    fs::rename(from, to, error);
    if (error) {
        throw journal::Failure(
            journal::Access::Write, from, JournalError::Reason::Failed,
            "it could not be moved to " + PathToUtf8(to.filename()) + " (" + error.message() + ")");
    }
}

}  // namespace

fs::path SealedName(const fs::path& file, const JournalTime& now) {
    using namespace std::chrono;
    // Floored to whole seconds, then shifted by the UTC offset so the stamp shows local wall time;
    // with an offset of 3600, 23:30:00 UTC becomes 00:30:00 on the next day.
    const auto local =
        sys_seconds(floor<seconds>(milliseconds(now.utcMillis))) + seconds(now.utcOffsetSeconds);
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss time(local - day);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, ".sealed-%04d%02u%02u-%02ld%02ld%02ld",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
                  static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()));
    // The stamp goes between the stem and the extension.
    fs::path name = file.stem();
    name += stamp;
    name += file.extension();
    return file.parent_path() / name;
}

SealedJournal SealJournal(const fs::path& file, const JournalLink& link, const JournalIdentity& who,
                          JournalClock clock, const std::optional<InstallationBinding>& binding) {
    SealedJournal sealed;
    std::error_code error;
    if (fs::exists(file, error)) {
        const fs::path dated = SealedName(file, clock());
        // dated.stem() drops the extension SealedName added, so FreeName can put it back after any
        // "-n".
        sealed.setAside = FreeName(file, dated.stem());
        // The -wal file holds the latest rows: it goes along, so the sealed file reads whole.
        Move(file, sealed.setAside);
        // The main file moves first: if that throws, the -wal and -shm files stay where they are.
        Move(WithSuffix(file, "-wal"), WithSuffix(sealed.setAside, "-wal"));
        Move(WithSuffix(file, "-shm"), WithSuffix(sealed.setAside, "-shm"));
    }
    // The new journal takes the original path, so the path's readers find it in place of the
    // sealed one.
    CounterJournal journal(file, who, std::move(clock));
    if (binding) {
        journal.BindTo(*binding);
    }
    // Its seq is that of the link row StartAfter writes.
    sealed.linkSeq = journal.StartAfter(link);
    return sealed;
}

}  // namespace kx
