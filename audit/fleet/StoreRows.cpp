/*
 * Reads a local table in rowid chunks and turns each row into its fleet key, its values as the
 * store takes them, a COPY line and a 64-bit content digest. The digest is built twice: in C++ by
 * contentDigest over visitStoreValues, and in SQL by ContentDigestSql over the store's columns.
 * Both must encode every column the same way for verification to match. key, appendCopy and
 * contentDigest all read the state the latest readRow left, so they are only valid inside the
 * readChunk callback.
 */
#include "audit/fleet/StoreRows.h"

#include "audit/fleet/CopyText.h"

#include <sodium.h>

namespace quernal {

namespace {

bool IsNumber(FieldKind kind)
{
    // These kinds are read as integers and written as decimal text.
    return kind == FieldKind::Long || kind == FieldKind::Integer || kind == FieldKind::YesNo;
}

std::string LocalSelect(const TableDef& table)
{
    std::string sql = "SELECT rowid";
    for (const FieldDef& field : table.fields)
        sql += ", " + QuotedIdentifier(field.name);
    // Pages by rowid: ?1 is the last rowid read, starting at 0, and ?2 is the chunk size.
    return sql + " FROM " + QuotedIdentifier(table.name) + " WHERE rowid > ?1 ORDER BY rowid LIMIT ?2";
}

// The content a digest covers: each column's text as the server prints it, after its length
// in bytes and a colon, or "~" for NULL; bytea as \x and hex digits.
class ContentText {
public:
    // "ab" gives 2:ab, and the length prefix keeps ("a", "bc") apart from ("ab", "c").
    void text(std::string_view value) { m_text.append(std::to_string(value.size())).append(":").append(value); }
    void null() { m_text += '~'; }
    void bytes(std::string_view bytes) { text("\\x" + HexOf(bytes)); }
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

// The column's part of the content text, in SQL.
std::string ColumnSql(const std::string& column, bool bytes)
{
    const std::string name = QuotedIdentifier(column);
    const std::string text = bytes ? "('\\x' || encode(" + name + ", 'hex'))" : "(" + name + "::text COLLATE \"C\")";
    // octet_length counts bytes, as size() does on the C++ side, and coalesce yields '~' because
    // concatenating a NULL gives NULL.
    return "coalesce(octet_length(" + text + ")::text || ':' || " + text + ", '~')";
}

} // namespace

StoreRowReader::StoreRowReader(Database& file, const FleetTable& entry, const std::string& computerName,
                               std::size_t chunkRows)
    : m_entry(entry), m_computerName(ValidUtf8(computerName)), m_chunkRows(chunkRows),
      m_read(file.prepare(LocalSelect(*entry.local)))
{
}

bool StoreRowReader::readChunk(const std::function<void(const StoreRowReader& row)>& onRow)
{
    // Resumes after the last rowid of the previous chunk.
    m_read.bindAll({FieldValue(m_lastRowId), FieldValue(static_cast<std::int64_t>(m_chunkRows))});
    std::size_t rows = 0;
    while (m_read.step()) {
        ++rows;
        m_lastRowId = m_read.columnInteger(0);
        readRow(m_read);
        onRow(*this);
    }
    // Resetting ends this read, so the next chunk is a separate short read.
    m_read.reset();
    // A full chunk means more rows may follow, so a table whose size is a multiple of chunkRows
    // needs one more, empty, read to finish.
    return rows == m_chunkRows;
}

void StoreRowReader::readRow(const Statement& read)
{
    RowDigestBuilder digest;
    const std::vector<FieldDef>& fields = m_entry.local->fields;
    m_values.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        if (read.columnIsNull(column)) {
            m_values[i].reset();
            digest.addNull();
            continue;
        }
        m_values[i] = IsNumber(fields[i].kind) ? std::to_string(read.columnInteger(column)) : read.columnText(column);
        digest.addText(*m_values[i]);
    }
    m_key.digest = digest.finish();
    // m_occurrences lasts as long as the reader, across chunks: three identical rows in rowid
    // order get occurrences 0, 1 and 2.
    m_key.occurrence = m_occurrences[m_key.digest]++;
}

// The row's columns after machine_key, in FleetColumns order, to a sink with text(), null()
// and bytes().
template <typename Sink>
void StoreRowReader::visitStoreValues(Sink& sink) const
{
    // The digest goes first as bytes, then the occurrence; the computer name is added only when
    // m_entry.hasCompId is false.
    sink.bytes(std::string_view(reinterpret_cast<const char*>(m_key.digest.data()), m_key.digest.size()));
    sink.text(std::to_string(m_key.occurrence));
    if (!m_entry.hasCompId)
        sink.text(m_computerName);
    for (const std::optional<std::string>& value : m_values) {
        // A value that is not valid UTF-8 goes here as its ValidUtf8 text; for Path fields its raw
        // bytes also go into the trailing byte columns, which are NULL otherwise.
        if (!value)
            sink.null();
        else if (IsValidUtf8(*value))
            sink.text(*value);
        else
            sink.text(ValidUtf8(*value));
    }
    const std::vector<FieldDef>& fields = m_entry.local->fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].kind != FieldKind::Path)
            continue;
        if (m_values[i] && !IsValidUtf8(*m_values[i]))
            sink.bytes(*m_values[i]);
        else
            sink.null();
    }
}

void StoreRowReader::appendCopy(std::string& batch, const std::string& machineKey) const
{
    CopyRow row(batch);
    row.text(machineKey);
    visitStoreValues(row);
    row.end();
}

std::int64_t StoreRowReader::contentDigest() const
{
    ContentText content;
    visitStoreValues(content);
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(content.str().data()), content.str().size());
    std::uint64_t first = 0;
    // The first 8 hash bytes, big-endian and read as signed, as the SQL side gets through
    // bit(64)::bigint.
    for (int i = 0; i < 8; ++i)
        first = first << 8 | hash[i];
    return static_cast<std::int64_t>(first);
}

std::pair<std::string, std::string> KeyArrays(const RowKey* begin, const RowKey* end)
{
    std::string digests = "{", occurrences = "{";
    for (const RowKey* key = begin; key != end; ++key) {
        // Hex digests need no quotes inside the array literal.
        digests += (key != begin ? "," : "") + DigestHex(key->digest);
        occurrences += (key != begin ? "," : "") + std::to_string(key->occurrence);
    }
    return {digests + "}", occurrences + "}"};
}

std::string ContentDigestSql(const FleetTable& entry)
{
    std::string content;
    const std::vector<std::string> columns = FleetColumns(entry);
    // machine_key is the same for every row compared; the rest in order.
    // The bytes of path fields come last.
    std::size_t firstBytes = columns.size();
    // There is one trailing bytea column per Path field: with 10 columns and 2 Path fields,
    // columns 8 and 9 are bytes.
    for (const FieldDef& field : entry.local->fields)
        firstBytes -= field.kind == FieldKind::Path ? 1 : 0;
    // Starts at index 1, past machine_key.
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const bool bytes = columns[i] == "row_digest" || i >= firstBytes;
        content += (content.empty() ? "" : " || ") + ColumnSql(columns[i], bytes);
    }
    // Hashes the joined text as UTF-8 and keeps 8 bytes, matching contentDigest.
    return "('x' || encode(substr(sha256(convert_to(" + content + ", 'UTF8')), 1, 8), 'hex'))::bit(64)::bigint";
}

} // namespace quernal
