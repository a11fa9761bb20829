/*
 * Reads a whole file into a string.
 */
#include "TestDatabases.h"

#include <fstream>
#include <sstream>

namespace dltest {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace dltest
