#pragma once

#include "audit/store/AuditDatabases.h"
#include "audit/store/Database.h"
#include "tests/support/TempFolder.h"

#include <string>

namespace tqxtest {

// A program folder in a temporary folder, made by the setup code exactly as quernal-setup
// makes one (four databases, schema, shipped rows), with TQX_HOME pointing at it and
// XDG_CONFIG_HOME at a private folder, so no test touches the user's own files.
class TempProgramFolder {
public:
    TempProgramFolder();

    // The program folder, ending in "/".
    const std::string& path() const { return m_folder; }
    std::string file(quernal::AuditDb db) const { return m_folder + quernal::DatabaseFileName(db); }
    quernal::Database open(quernal::AuditDb db) const;
    const TempFolder& temp() const { return m_temp; }

private:
    TempFolder m_temp;
    std::string m_folder;
    ScopedEnv m_home;
    ScopedEnv m_config;
};

} // namespace tqxtest
