#pragma once
// The commands of kxaudit. Each gets the arguments after its name, writes its answer on stdout
// and returns the exit code: 0 done, 1 findings. Bad arguments throw UsageError and a journal that
// can't be read throws JournalError (exit 2 for both).

#include <span>
#include <string>

namespace kx::audit {

// report [--from DATE] [--to DATE] [--by day|counter|card] [--format table|csv|json]
int RunReport(std::span<const std::string> args);
// cards [--format table|csv|json]
int RunCards(std::span<const std::string> args);
// pending [--format table|csv|json]
int RunPending(std::span<const std::string> args);
// verify
int RunVerify(std::span<const std::string> args);

}  // namespace kx::audit
