/*
 * Finds a table's root page number through the database library, checkpoints and closes the
 * database, then overwrites that page in the file with plain stream I/O. The query and the
 * checkpoint run before the file is opened for writing, so the zeros are not later covered by
 * pages copied back from a journal.
 */
#include "tests/support/DamagedDatabase.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/db/Database.h"

namespace testsupport {

bool ZeroTableRootPage(const std::string& path, const std::string& table, std::string* error) {
    // Each failure path returns through this: why is stored only when error is non-null, and the
    // result is always false.
    const auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::int64_t root = 0;
    try {
        CDatabase db;
        db.OpenFile(path, CDatabase::openWalOnFirstWrite);
        const auto rows = db.Query("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?",
                                   {CDBVariant(table)});
        // Whatever a journal beside the file holds goes into the file first.
        db.Query("PRAGMA wal_checkpoint(TRUNCATE)");
        db.Close();
        // Rows are checked only after Close, so on the not-found path the connection is already
        // shut.
        if (rows.empty() || rows[0].empty()) return fail("no table " + table + " in " + path);
        root = rows[0][0].GetInt64();
    } catch (const CDBException& e) {
        return fail(path + ": " + e.m_strError);
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[100] = {};
    // A file shorter than the 100-byte header fails here before any write.
    if (!file.read(reinterpret_cast<char*>(header), sizeof header))
        return fail("no database header in " + path);
    // The page size, big-endian at offset 16; 1 stands for 65536.
    std::size_t pageSize = static_cast<std::size_t>(header[16]) << 8 | header[17];
    if (pageSize == 1) pageSize = 65536;
    // Page numbers count from 1, so a root of 0, or a page size under 512, cannot name a page to
    // overwrite.
    if (root < 1 || pageSize < 512) return fail("no root page of " + table + " in " + path);
    const std::vector<char> zeros(pageSize, 0);
    // Page n starts at (n - 1) * pageSize: root 3 with 4096-byte pages is zeroed from offset 8192
    // to 12287.
    file.seekp(static_cast<std::streamoff>((root - 1) * static_cast<std::int64_t>(pageSize)));
    // The flush is checked too, so a write that fails only when buffered data reaches the file is
    // still reported.
    if (!file.write(zeros.data(), static_cast<std::streamsize>(zeros.size())) || !file.flush())
        return fail("cannot write " + path);
    return true;
}

} // namespace testsupport
