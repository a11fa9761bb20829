#pragma once
// Databases with a page lost, as a disk that failed leaves them: one table's
// root page (its number from sqlite_master, the page size from the file's
// header) filled with zeros. The table is still in the catalogue; reading it
// (or the quick check) finds the file malformed.
#include <string>

namespace testsupport {

// Zeros the root page of table in the database file at path. The file is
// checkpointed first, so that no page of it waits in a journal beside it.
// False with why in error (when given) when the table or the file is not
// there.
bool ZeroTableRootPage(const std::string& path, const std::string& table, std::string* error = nullptr);

} // namespace testsupport
