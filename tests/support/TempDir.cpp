/*
 * Gives each test a folder of its own under the system's temporary folder, made by mkdtemp when
 * constructed and removed with all its contents when destroyed. Write and Read move bytes in and
 * out of files below it. ScopedEnv sets an environment variable and, when it ends, puts back its
 * earlier value or its absence.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fenno-test-XXXXXX").string();
    // mkdtemp rewrites the template's six X's in place, so it needs a writable, NUL-terminated
    // copy rather than the string's own buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

std::string TempDir::ReadWithoutCr(const std::string& path) {
    std::string text = Read(path);
    // Erase-remove drops every '\r', so "a\r\nb" becomes "a\nb".
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

TempDir::~TempDir() {
    // Errors go to ec rather than to exceptions, since a destructor that throws ends the program.
    std::error_code ec;
    // Read-only files left by a test must not stop the clean-up.
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ec))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
    return Write(name, std::vector<unsigned char>(content.begin(), content.end()));
}

std::string TempDir::Write(const std::string& name, const std::vector<unsigned char>& content) const {
    std::string path = File(name);
    // A name may carry subfolders ("sub/a.txt"); these are made first so that the stream can open.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return path;
}

std::string TempDir::Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_had)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

} // namespace testsupport
