#include "audit/store/FlaggedFileList.h"

namespace quernal {

void FlaggedFileList::AddFlaggedFile(const std::string& path)
{
    Statement& seek = m_db.statement("SELECT 1 FROM SDate WHERE ShortDate = ?1 COLLATE BINARY LIMIT 1");
    const bool listed = seek.bindAll({FieldValue(path)}).step();
    seek.reset();
    if (!listed)
        m_db.statement("INSERT INTO SDate (ShortDate) VALUES (?1)").bindAll({FieldValue(path)}).run();
}

void FlaggedFileList::WriteElement(const std::string& path, const std::string& element)
{
    // The row an index seek lands on: the first of the path in index order.
    m_db.statement("UPDATE SDate SET Element = ?2 WHERE rowid = "
                   "(SELECT rowid FROM SDate WHERE ShortDate = ?1 COLLATE BINARY ORDER BY rowid LIMIT 1)")
        .bindAll({FieldValue(path), FieldValue(element)})
        .run();
}

} // namespace quernal
