#pragma once

#include "audit/store/Database.h"

namespace quernal {

// The diagnosis history counts as full from this many FilesDiag rows on.
inline constexpr std::int64_t kFullHistoryRows = 10000;

// Whether the diagnosis history of LOG.dat is full, counted with one query.
bool isFullDB(Database& log);

// Empties the audit trail: FileLog and FilesDiag of LOG.dat, FileInfo and FileComp of
// TQXAUDIT.dat, each file in one transaction, so a failure leaves a file's tables either
// emptied or as they were. Users, the correction tables, the reference tables and the
// system information are kept.
void CleanAuditDB(Database& log, Database& audit);

} // namespace quernal
