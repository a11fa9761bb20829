#pragma once
// What the download program says about a database file it cannot read
// whole, in its language (language database 4, "CONF_APP_MESSAGES"; English
// defaults here): the lines that follow the message naming the database.
#include <string>

namespace scarvon {

// Its pages do not all read; cause: the quick check's finding.
std::string DatabaseDamagedText(const std::string& cause);
// A table of it cannot be read; cause: the database's error text.
std::string DatabaseTableUnreadableText(const std::string& table, const std::string& cause);

} // namespace scarvon
