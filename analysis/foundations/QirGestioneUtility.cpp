#include "analysis/foundations/QirGestioneUtility.h"

#include "platform/Folders.h"

namespace trelvo {

std::string CQirGestioneUtility::GetExeFolder() { return platform::GetProgramFolder(); }

std::string CQirGestioneUtility::GetExeFolderFile(const std::string& name) {
    return platform::JoinPath(GetExeFolder(), name);
}

bool CQirGestioneUtility::FileExists(const std::string& path) { return platform::PathIsFile(path); }

bool CQirGestioneUtility::DirectoryExists(const std::string& path) {
    std::string p = path;
    // One trailing separator is dropped, but the root folder stays the root.
    if (p.size() > 1 && platform::IsSeparator(p.back())) p.pop_back();
    return !p.empty() && platform::PathIsFolder(p);
}

std::int32_t* CQirGestioneUtility::ByteSum(const unsigned char* buffer, std::size_t length, std::int32_t* sum) {
    if (!sum) return nullptr;
    if (length == 0 || !buffer) {
        *sum = 0;
        return nullptr;
    }
    // Accumulated unsigned and wrapped to 32 bits, so very long buffers give the
    // two's-complement result instead of overflowing a signed integer.
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < length; ++i) total += buffer[i];
    *sum = static_cast<std::int32_t>(total);
    return sum;
}

}  // namespace trelvo
