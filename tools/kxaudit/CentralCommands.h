#pragma once
// kxaudit's commands run in the central database (--central): the same answers as from journals,
// across every shop and counter shipped there, computed by SQL in the database.

#include "AuditArguments.h"

namespace kx::audit {

int RunCentralReport(const AuditArguments& arguments);
int RunCentralCards(const AuditArguments& arguments);
int RunCentralPending(const AuditArguments& arguments);
int RunCentralVerify(const AuditArguments& arguments);

}  // namespace kx::audit
