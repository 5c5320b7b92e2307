/*
 * Members are built in the order they are declared, with m_temp first, so m_folder and both
 * ScopedEnv objects can use its path before SetUpProgramFolder fills the folder.
 */
#include "tests/support/TempProgramFolder.h"

#include "audit/store/ProgramFolderSetup.h"

namespace tqxtest {

TempProgramFolder::TempProgramFolder()
    : m_folder(m_temp.path() + "tqx/"), m_home("TQX_HOME", m_folder.c_str()),
      m_config("XDG_CONFIG_HOME", (m_temp.path() + "config").c_str())
{
    quernal::SetUpProgramFolder(m_folder, m_temp.path() + "no-shipped-files/");
}

quernal::Database TempProgramFolder::open(quernal::AuditDb db) const
{
    return quernal::OpenAuditDatabase(m_folder, db);
}

} // namespace tqxtest
