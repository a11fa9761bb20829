/*
 * Tests the drive list in two ways: parsing a mount table into drive roots and kinds, and swapping
 * in a scripted list of roots. A ScopedDrives object makes GetDriveRoots, GetDriveType and
 * GetDriveTypeOfPath answer from that scripted list, and once it leaves scope the system list
 * answers again.
 */
#include "platform/Drives.h"

#include <gtest/gtest.h>

namespace {

using platform::DriveInfo;

TEST(SystemDrives, MountTableGivesDrivesWithTheirKinds) {
    // Eight lines go in and five drives come out. The proc line, the second root line and the line
    // with too few fields give no drive, while tmpfs, the two optical mounts and nfs4 each give
    // one.
    const std::string table = "proc /proc proc rw 0 0\n"
                              "/dev/nvme0n1p2 / ext4 rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/sr0 /media/user/QIR\\040CD iso9660 ro 0 0\n"
                              "/dev/sdb1 /media/user/DVD udf ro 0 0\n"
                              "server:/export /mnt/share nfs4 rw 0 0\n"
                              "/dev/nvme0n1p2 / ext4 rw 0 0\n" // mounted twice: listed once
                              "short line\n";
    const std::vector<DriveInfo> drives = platform::SystemDrives::ParseMountTable(table);
    ASSERT_EQ(drives.size(), 5u);
    // Each root comes back with a trailing slash, so the mount point "/run" is listed as "/run/".
    EXPECT_EQ(drives[0].root, "/");
    EXPECT_EQ(drives[0].type, DRIVE_FIXED);
    EXPECT_EQ(drives[1].root, "/run/");
    EXPECT_EQ(drives[1].type, DRIVE_RAMDISK);
    // The mount table escapes a space in a path as octal \040, and the parser turns it back into a
    // space.
    EXPECT_EQ(drives[2].root, "/media/user/QIR CD/"); // "\040" is a blank
    EXPECT_EQ(drives[2].type, DRIVE_CDROM);
    EXPECT_EQ(drives[3].type, DRIVE_CDROM); // udf on any device
    EXPECT_EQ(drives[4].type, DRIVE_REMOTE);
}

TEST(Drives, ScriptedListAnswersRootsAndTypes) {
    platform::ScriptedDrives fake({{"/", DRIVE_FIXED}, {"/media/cd/", DRIVE_CDROM}});
    {
        platform::ScopedDrives use(fake);
        EXPECT_EQ(platform::GetDriveRoots(), (std::vector<std::string>{"/", "/media/cd/"}));
        // The lookup finds the root whether or not the path ends in a slash.
        EXPECT_EQ(platform::GetDriveType("/media/cd"), DRIVE_CDROM);
        EXPECT_EQ(platform::GetDriveType("/media/cd/"), DRIVE_CDROM);
        EXPECT_EQ(platform::GetDriveType("/nowhere/"), DRIVE_NO_ROOT_DIR);
    }
    // The system list is back: the root folder is always mounted.
    EXPECT_NE(platform::GetDriveType("/"), DRIVE_NO_ROOT_DIR);
}

// The two roots /media/cd/ and /media/cd/inner/ are nested, which tests that the longest matching
// root wins over a shorter one.
TEST(Drives, APathBelongsToTheDriveOfTheLongestRootItLiesBelow) {
    platform::ScriptedDrives fake({{"/", DRIVE_FIXED},
                                   {"/media/cd/", DRIVE_CDROM},
                                   {"/media/cd/inner/", DRIVE_RAMDISK},
                                   {"/mnt/odd/", DRIVE_UNKNOWN}});
    platform::ScopedDrives use(fake);
    struct Case {
        const char* path;
        UINT type;
    };
    // "/media/cdrom/a.zoz" gives FIXED because "/media/cd/" must match up to its slash, and the
    // next-longest root, "/", matches instead. The path "inner/../a.zoz" resolves to a path
    // directly under /media/cd/, so it gives CDROM.
    for (const Case& c : {Case{"/home/u/a.zoz", DRIVE_FIXED}, Case{"/media/cd/a.zoz", DRIVE_CDROM},
                          Case{"/media/cd", DRIVE_CDROM}, Case{"/media/cdrom/a.zoz", DRIVE_FIXED},
                          Case{"/media/cd/inner/x/a.zoz", DRIVE_RAMDISK},
                          Case{"/media/cd/inner/../a.zoz", DRIVE_CDROM}, Case{"/mnt/odd/a.zoz", DRIVE_UNKNOWN},
                          Case{"", DRIVE_NO_ROOT_DIR}})
        EXPECT_EQ(platform::GetDriveTypeOfPath(c.path), c.type) << c.path;
    // With an empty scripted list nothing matches, not even the root folder.
    platform::ScriptedDrives none;
    platform::ScopedDrives empty(none);
    EXPECT_EQ(platform::GetDriveTypeOfPath("/home/u/a.zoz"), DRIVE_NO_ROOT_DIR);
}

} // namespace
