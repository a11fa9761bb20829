#pragma once
// ODBC-style connect strings: "KEY=value;KEY={value; with ;};..." with keys
// compared without regard to case.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using ConnectAttributes = std::vector<std::pair<std::string, std::string>>;

// Splits at ';' outside braces. Keys and unbraced values lose surrounding
// blanks; a braced value keeps its text between the braces ("}}" stands for
// "}"). Parts without '=' (the "ODBC" prefix) are skipped.
ConnectAttributes ParseConnectString(std::string_view connect);

// A value ready for a connect string: braced ("}" doubled) when it holds a
// character that would end or open a value, so it cannot add attributes.
std::string ConnectValue(std::string_view value);

// The first value of key, or empty.
std::string FindConnectValue(const ConnectAttributes& attributes, std::string_view key);

// The database file a connect string names, with "/" separators: DBQ, else
// DATABASE (joined to DefaultDir when relative), else the FileDSN's database
// (the .dsn joined to DefaultDir when relative). Empty when none.
std::string ResolveDatabasePath(std::string_view connect);

} // namespace platform
