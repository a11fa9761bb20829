#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Writes bytes or text into a file below the folder; gives its path.
    std::string Write(const std::string& name, const std::string& content) const;
    std::string Write(const std::string& name, const std::vector<unsigned char>& content) const;
    static std::string Read(const std::string& path);
    // Text read from a file with its carriage returns dropped (files written
    // with Windows line ends compared line by line).
    static std::string ReadWithoutCr(const std::string& path);

private:
    std::string m_path;
};

// Sets (or unsets, with a null value) an environment variable for the guard's life.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

} // namespace testsupport
