#pragma once
// The commands of kxaudit (KxauditCommandLine.cpp says their options and exit codes). Each gets
// its arguments, checked, writes its answer on stdout in the --format asked and returns the exit
// code. Bad arguments throw UsageError and a journal that can't be read throws JournalError.

#include <filesystem>

#include "AuditArguments.h"
#include "KxauditCommandLine.h"
#include "central/CentralDatabase.h"

namespace kx::audit {

int RunReport(const AuditArguments& arguments);
int RunCards(const AuditArguments& arguments);
int RunPending(const AuditArguments& arguments);
int RunKeys(const AuditArguments& arguments);
int RunVerify(const AuditArguments& arguments);
int RunShip(const AuditArguments& arguments);
int RunCentralInit(const AuditArguments& arguments);
int RunCentralAddCounter(const AuditArguments& arguments);
int RunCentralRemoveCounter(const AuditArguments& arguments);
int RunCentralPolicy(const AuditArguments& arguments);
int RunJournalSeal(const AuditArguments& arguments);
int RunCardBlock(const AuditArguments& arguments);
int RunCardUnblock(const AuditArguments& arguments);
int RunCardCredit(const AuditArguments& arguments);
int RunCardReplace(const AuditArguments& arguments);
int RunPull(const AuditArguments& arguments);

// What a pull of the central blocklist into the card list file beside a journal did.
struct CardListPulled {
    std::filesystem::path file;
    int64_t version = 0;
    int64_t blocked = 0;   // cards on the list
    int64_t credits = 0;   // pending credits in the file
    bool current = false;  // the file held this version already: nothing written
    int64_t since = 0;     // the version the changes came after, 0 for the start
    int64_t changes = 0;
    std::string database;  // where from, without a password
};

// The pull of a ship or of pull itself. Throws CentralError, IniWriteError.
CardListPulled PullCardListBeside(const std::filesystem::path& journal, const CentralDatabase& db);
// The pull as one line of text, or as a JSON object.
std::string CardListPulledText(const CardListPulled& pulled);
std::string CardListPulledJson(const CardListPulled& pulled);

}  // namespace kx::audit
