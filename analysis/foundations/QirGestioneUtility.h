#pragma once
// Static helpers of the analysis program: the program folder, paths in it,
// file and folder tests, and the byte sum that checks run-file blocks.
#include <cstddef>
#include <cstdint>
#include <string>

namespace trelvo {

class CQirGestioneUtility {
public:
    // The program folder, without a trailing separator.
    static std::string GetExeFolder();
    // The program folder + "/" + name.
    static std::string GetExeFolderFile(const std::string& name);
    // True when the path exists and is not a folder.
    static bool FileExists(const std::string& path);
    // True when the path names an existing folder; one trailing separator is ignored.
    static bool DirectoryExists(const std::string& path);
    // Sum of the bytes as unsigned values into a signed 32-bit integer. A length
    // of 0 stores 0 and gives null; otherwise gives the pointer to the sum.
    static std::int32_t* ByteSum(const unsigned char* buffer, std::size_t length, std::int32_t* sum);
};

}  // namespace trelvo
