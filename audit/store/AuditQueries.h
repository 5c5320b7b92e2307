#pragma once

#include "audit/store/FieldValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quernal {

class DataSource;
class Database;

// The texts behind every result list, grid and graph of the audit database. Their column
// aliases are the grids' headings. Outside values (a company name) are always bound as ?1.

// All product and company pairs among the file records, products named "Unknown" left out.
extern const char* const kAllApplicationsQuery;
// The same pairs, limited to those whose files together carry short dates.
extern const char* const kApplicationsWithShortDatesQuery;
// Every file record.
extern const char* const kFileInformationQuery;
// Files that claim no ownership and carry short dates.
extern const char* const kUserFilesQuery;
// Files that claim ownership and carry short dates, by company.
extern const char* const kApplicationFilesQuery;
// The companies whose files carry short dates, the one with the most file records first.
extern const char* const kOwnerListQuery;
// The offsets of one company's files; ?1 is the company name.
extern const char* const kCompanyFilesQuery;
// The offsets of one company's files that claim ownership; ?1 is the company name.
extern const char* const kOwnedCompanyFilesQuery;
// The offsets of files without a company that still name a product or claim ownership.
extern const char* const kUnknownOwnerFilesQuery;
// No offsets at all: what the company grid shows when a lookup fails.
extern const char* const kNoFilesQuery;
// The offsets of files that claim no ownership.
extern const char* const kRemediableFilesQuery;
// The offsets of every file with its company, for the printed company view.
extern const char* const kCompanyOffsetsQuery;
// Per company, its files with short dates, largest count first.
extern const char* const kVendorCountsQuery;
// Per company, the PCs and the files with short dates; on one PC's files the PCs are 1.
extern const char* const kFleetVendorsQuery;
// The PCs with files with short dates (here 0 or 1) and the number of those files.
extern const char* const kFleetTotalsQuery;
// The diagnosis history counted by verdict (LOG.dat).
extern const char* const kDiagnosisCountsQuery;
// Files with short dates counted by ownership flag and finding count.
extern const char* const kOwnershipCountsQuery;
// The stored query that counts the files in the system folder.
extern const char* const kSystemFilesQuery;
// The report window's two grids on the log (LOG.dat): every finding, and every diagnosis,
// in the order they were logged, under the grids' fixed captions.
extern const char* const kDiagnosedFilesQuery;
extern const char* const kScannedFilesQuery;

// Point a data source at a list. The rows are not read here: the grid bound to the source
// reads them as it shows them, so a list of a million files costs nothing to bind.
void BindAllApplications(DataSource& source);
void BindApplicationsWithShortDates(DataSource& source);
void BindFileInformation(DataSource& source);
void BindUserFiles(DataSource& source);
void BindApplicationFiles(DataSource& source);
void BindRemediableFiles(DataSource& source);
void BindCompanyFiles(DataSource& source, const std::string& company);
void BindOwnedCompanyFiles(DataSource& source, const std::string& company);
void BindUnknownOwnerFiles(DataSource& source);
void BindNoFiles(DataSource& source);
void BindDiagnosedFiles(DataSource& source);
void BindScannedFiles(DataSource& source);

// The graph counts: the source is pointed at the query and refreshed (their results are a
// few rows), ready to be read.
void BindVendorCounts(DataSource& source);
void BindDiagnosisCounts(DataSource& source);
void BindOwnershipCounts(DataSource& source);
// The number of files in the system folder; 0 when the query gives no rows.
std::int32_t CountSystemFiles(DataSource& source);

// True when the audit database (TQXAUDIT.dat) holds at least one file record.
bool AuditHasFileRecords(Database& audit);

} // namespace quernal
