#pragma once
// A file made so that a program cannot open it, each way for a cause that
// root meets as well (tests run as root, for whom permissions are no bar):
// gone, a folder in its place, damaged bytes, made read-only and immutable,
// so that clearing its read-only attribute is refused (EPERM) as for a file
// of another user, or left writable by its mode but immutable, so that it
// opens for reading only, as a file of another user does. The file's bytes are kept and put back when
// the guard ends. Header only, for test programs.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

enum class Unopenable { Missing, FolderInItsPlace, Damaged, ChmodRefused, WriteRefused };

inline const char* UnopenableName(Unopenable how) {
    switch (how) {
    case Unopenable::Missing:
        return "missing";
    case Unopenable::FolderInItsPlace:
        return "a folder in its place";
    case Unopenable::Damaged:
        return "damaged";
    case Unopenable::ChmodRefused:
        return "its attribute change refused";
    case Unopenable::WriteRefused:
        return "not writable";
    }
    return "";
}

class UnopenableFile {
public:
    UnopenableFile(std::string path, Unopenable how) : m_path(std::move(path)), m_how(how) {
        namespace fs = std::filesystem;
        std::ifstream in(m_path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), {});
        in.close();
        std::error_code ec;
        for (const char* log : {"-wal", "-shm", "-journal"})
            fs::remove(m_path + log, ec);
        switch (how) {
        case Unopenable::Missing:
            fs::remove(m_path, ec);
            m_made = !fs::exists(m_path);
            break;
        case Unopenable::FolderInItsPlace:
            fs::remove(m_path, ec);
            m_made = fs::create_directory(m_path, ec);
            break;
        case Unopenable::Damaged: {
            // The header's magic and page size overwritten: no database any more.
            std::vector<char> damaged = m_bytes;
            for (std::size_t i = 0; i < damaged.size() && i < 100; ++i)
                damaged[i] = static_cast<char>(0xA5 ^ i);
            std::ofstream(m_path, std::ios::binary | std::ios::trunc).write(damaged.data(), damaged.size());
            m_made = !damaged.empty();
            break;
        }
        case Unopenable::ChmodRefused:
            fs::permissions(m_path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                            fs::perm_options::replace, ec);
            m_made = !ec && SetImmutable(true);
            break;
        case Unopenable::WriteRefused:
            m_made = SetImmutable(true);
            break;
        }
    }
    ~UnopenableFile() {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (m_how == Unopenable::ChmodRefused || m_how == Unopenable::WriteRefused) SetImmutable(false);
        if (m_how == Unopenable::FolderInItsPlace) fs::remove(m_path, ec);
        std::ofstream(m_path, std::ios::binary | std::ios::trunc).write(m_bytes.data(), m_bytes.size());
        fs::permissions(m_path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    }
    UnopenableFile(const UnopenableFile&) = delete;
    UnopenableFile& operator=(const UnopenableFile&) = delete;

    // Whether the file could be made so here (the immutable attribute needs
    // a file system that keeps it, and the right to set it).
    bool Made() const { return m_made; }

private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::string m_path;
    Unopenable m_how;
    std::vector<char> m_bytes;
    bool m_made = false;
};

} // namespace testsupport
