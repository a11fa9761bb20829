#pragma once
// Disks and folders simulated for demonstrations and tests: a full disk, a
// folder that takes no new name, a folder on a file system without hard
// links. Every file step of the platform honours them.
#include <cstdint>
#include <string>

namespace platform {

// A full disk, simulated for demonstrations and tests (FENNO_SIMULATED_FULL_DISK
// in the programs): writes to files in folder and below it (CFile::Write,
// CopyFile, AtomicRewrite) fail with ENOSPC once freeBytes are used up. An
// empty folder ends the simulation.
void SimulateFullDisk(const std::string& folder, std::uint64_t freeBytes);
// A folder that takes no new name and gives none up, simulated for tests (a
// folder without write permission refuses that to every user but root): the
// temporaries of AtomicRewrite and CopyFile and KeptFile's second names are
// refused there with EACCES. An empty folder ends the simulation.
void SimulateReadOnlyFolder(const std::string& folder);
// A folder on a file system without hard links, simulated for tests:
// KeptFile keeps the bytes of a file there in memory. An empty folder ends it.
void SimulateFolderWithoutLinks(const std::string& folder);

} // namespace platform
