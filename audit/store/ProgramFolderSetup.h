#pragma once

#include <string>
#include <vector>

namespace quernal {

struct SetupReport {
    std::vector<std::string> createdDatabases;
    std::vector<std::string> keptDatabases;
    // One text for people per kept database that is not one made by the setup (damaged, empty,
    // foreign, or unreadable): it names the file and what to do. Such a file is left as it is.
    std::vector<std::string> unusableDatabases;
    std::vector<std::string> copiedFiles;
    // One line for people when other users can read the program folder or its LOG.dat (a
    // folder made before the setup made folders private, or opened by hand); empty otherwise.
    std::string exposureWarning;
};

// Makes the program folder ready: creates the folder private to its user (mode 0700, the
// folders above it with the usual modes), each missing database (mode 0600) with its schema
// and shipped rows (an existing database is never touched), and copies every shipped file
// that is missing there or older there than the shipped one. The mode of a folder or file
// it did not make is never changed, and each existing database is checked without writing to
// it. Running it again changes nothing. Throws StoreError with a text for people when
// something cannot be made.
SetupReport SetUpProgramFolder(const std::string& programFolder, const std::string& shippedFolder);

// Records the folder in install.ini so that every program finds it, unless $TQX_HOME
// decides the folder anyway. Returns true when the file was changed.
bool RecordProgramFolder(const std::string& programFolder);

// The shipped program-folder files: ../share/quernal/ beside the running executable, which is
// where both the build tree and an installation put them.
std::string ShippedFilesFolder();

} // namespace quernal
