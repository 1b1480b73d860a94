#pragma once
// The tables of the central database, made and brought up to date by `kxaudit central init`.
//
//   kx_central    one row: the schema version and the database's own random id, which each
//                 journal records beside the last row this database confirmed
//   kx_journals   one row per shipped journal: journal_no (the short key the rows carry), its
//                 16-byte id, the last seq and hash shipped, its shop and counter
//   kx_rows       the journal rows as the counters wrote them, hash included; key
//                 (journal_no, seq), so a row shipped twice is stored once
//   kx_card_blocks the blocklist the counters pull (central/CardBlocks.h)
//
// and SQL functions that recompute a row's hash (kx_row_hash), so the chain of every journal can
// be checked in the database itself.

#include <string>

#include "central/CentralDatabase.h"
#include "central/SchemaVersion.h"

namespace kx {

struct SchemaChange {
    int from = 0;  // 0: there was none
    int to = 0;
};

// Creates the schema, or migrates an older one step by step, each in one transaction; does
// nothing to one that is current. Throws CentralError (NotReady for a schema newer than this
// program's, Refused for a database not in UTF-8).
SchemaChange InitCentralSchema(const CentralDatabase& db);

// The database's id; throws CentralError (NotReady) when it has no schema, or one of another
// version: "run kxaudit central init".
std::string CentralId(const CentralDatabase& db);

}  // namespace kx
