/*
 * Tests the framework's sorted pointer map XMap_Zkt, the INI wrapper XFileIni_Zkt and the download
 * settings of CQirGestioneINI, which live in QIR_scaricocentraline.ini. The map tests walk its
 * cursor through First, Next, Prev, Find and Remove, and pin down Append's key counter and what
 * happens on a duplicate key. The INI and settings tests write into a TempDir and read back,
 * checking defaults, text that does not convert, the length cap and the folder joining. The last
 * test feeds 300 randomly damaged settings files to the readers.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "download/foundations/QirGestioneINI.h"
#include "download/foundations/XFileIni_Zkt.h"
#include "download/foundations/XMap_Zkt.h"
#include "platform/Profile.h"
#include "tests/support/TempDir.h"

namespace {

using namespace scarvon;
using testsupport::TempDir;

// Only the addresses matter: they serve as distinct map values.
int a = 1, b = 2, c = 3, d = 4;

TEST(XMap, CursorWalks) {
    XMap_Zkt map;
    // An empty map gives an end entry with key 0 and a null value instead of a null pointer, so
    // the result can always be dereferenced.
    XMapPair_Zkt* p = map.First();
    EXPECT_EQ(p->key, 0);
    EXPECT_EQ(p->value, nullptr);
    EXPECT_EQ(map.Last()->value, nullptr);

    // Added out of key order; every walk below goes by key.
    map.Add(30, &c);
    map.Add(10, &a);
    map.Add(20, &b);
    // The restart flag makes Next start at the lowest key, then walk on.
    map.m_bRestart = 1;
    EXPECT_EQ(map.Next()->key, 10);
    EXPECT_EQ(map.m_bRestart, 0);
    EXPECT_EQ(map.Next()->key, 20);
    EXPECT_EQ(map.Next()->key, 30);
    p = map.Next();
    EXPECT_EQ(p->key, 0);
    EXPECT_EQ(p->value, nullptr);
    EXPECT_EQ(map.Next()->value, nullptr) << "Next at the end stays there";
    // A missing key leaves the cursor at the end; Prev then gives the last entry.
    EXPECT_EQ(map.Find(15)->value, nullptr);
    // From the end entry, Prev steps to the highest key.
    EXPECT_EQ(map.Prev()->key, 30);
    EXPECT_EQ(map.Prev()->key, 20);
    EXPECT_EQ(map.Last()->value, &c);
    EXPECT_EQ(map.Find(20)->value, &b);
    EXPECT_EQ(map.Current()->key, 20);
    // Removing the entry under the cursor leaves the cursor at the end.
    EXPECT_EQ(map.Remove(20), 1);
    EXPECT_EQ(map.Remove(20), 0);
    EXPECT_EQ(map.Current()->value, nullptr);
    EXPECT_EQ(map.GetCount(), 2u);
    map.First();
    // Clear moves the cursor to the end entry even when it was on a real entry.
    map.Clear();
    EXPECT_EQ(map.Current()->value, nullptr);
    EXPECT_EQ(map.GetCount(), 0u);
}

// The framework map keeps the first value under a key.
TEST(XMap, DuplicateKeysKeepTheFirstValueAndAppendCountsOn) {
    XMap_Zkt map;
    // With no keys, Append uses key 1, one above the highest key so far, and returns the slot
    // holding the value.
    EXPECT_EQ(*map.Append(&a), &a);
    EXPECT_EQ(map.Find(1)->value, &a);
    map.Append(&b);
    EXPECT_EQ(map.Find(2)->value, &b);
    // After Add(10), the next Append takes key 11.
    map.Add(10, &c);
    map.Append(&d);
    EXPECT_EQ(map.Find(11)->value, &d);
    map.Remove(11);
    map.Append(&d);
    EXPECT_EQ(map.Find(12)->value, &d) << "the mark is not lowered by Remove";

    map.Add(10, &a);
    EXPECT_EQ(map.Find(10)->value, &c) << "the first value stays";
    // A key stored with a null value does not count as taken, so the later Add replaces it.
    map.Add(40, nullptr);
    map.Add(40, &b);
    EXPECT_EQ(map.Find(40)->value, &b) << "a null value is filled";

    XMap_Zkt negative;
    // A negative key leaves the highest key at 0, so Append still uses 1.
    negative.Add(-5, &a);
    EXPECT_EQ(negative.GetMaxKey(), 0);
    negative.Append(&b);
    EXPECT_EQ(negative.Find(1)->value, &b);

    XMap_Zkt full;
    // Key 2147483647 is the largest int, so Append has no higher key to use and stores nothing.
    full.Add(2147483647, &a);
    EXPECT_EQ(full.Append(&b), nullptr) << "no key is left";
    EXPECT_EQ(full.GetCount(), 1u);
}

TEST(XFileIni, ReadsAndWrites) {
    TempDir dir;
    XFileIni_Zkt ini;
    ini.SetFile(dir.Path(), "GIRF.ini");
    // SetFile joins folder and name with '/', and the folder keeps its trailing '/'.
    EXPECT_EQ(ini.m_strPath, dir.Path() + "/GIRF.ini");
    EXPECT_EQ(ini.m_strFolder, dir.Path() + "/");
    std::string value = "old";
    // A key missing from a file that does not exist yet still reads as success with empty text,
    // replacing "old".
    EXPECT_TRUE(ini.ReadString("GIRColInfo", "COL_001", value));
    EXPECT_EQ(value, "");
    int n = 5;
    // ReadInt takes no section argument; a missing key gives false and sets n to 0.
    EXPECT_FALSE(ini.ReadInt("COL_001", n));
    EXPECT_EQ(n, 0);

    EXPECT_TRUE(ini.WriteString("GIRColInfo", "name", std::string(300, 'x')));
    EXPECT_TRUE(ini.WriteInt("COL_001", -17));
    EXPECT_TRUE(ini.WriteString("GIRColInfo", "COL_002", "abc"));
    EXPECT_TRUE(ini.ReadInt("COL_001", n));
    EXPECT_EQ(n, -17);
    n = 9;
    // "abc" does not convert: the call still succeeds but leaves n unchanged.
    EXPECT_TRUE(ini.ReadInt("COL_002", n)) << "a text that does not convert";
    EXPECT_EQ(n, 9);
    unsigned u = 0;
    ini.WriteString("GIRColInfo", "U", "4000000000");
    // 4000000000 exceeds int but fits unsigned, so ReadUInt reads it whole.
    EXPECT_TRUE(ini.ReadUInt("U", u));
    EXPECT_EQ(u, 4000000000u);
    ini.ReadString("GIRColInfo", "name", value);
    // A 300-character value comes back cut to 254 characters.
    EXPECT_EQ(value.size(), 254u) << "at most 254 characters";

    XFileIni_Zkt byPath;
    // SetPath splits a full path into folder and file name.
    byPath.SetPath(dir.File("GIRF.ini"));
    EXPECT_EQ(byPath.m_strFileName, "GIRF.ini");
    byPath.SetSection("GIRColInfo");
    EXPECT_TRUE(byPath.ReadInt("COL_001", n));
    EXPECT_EQ(n, -17);

    XFileIni_Zkt missingFolder;
    missingFolder.SetFile(dir.File("none"), "x.ini");
    // The folder does not exist, and the write fails instead of creating it.
    EXPECT_FALSE(missingFolder.WriteString("S", "k", "v"));
}

TEST(DownloadSettings, DriverAndVehiclePerLogger) {
    TempDir dir;
    CQirGestioneINI settings;
    std::string driver, vehicle;
    // With no settings file, false is returned and both outputs take the defaults.
    EXPECT_FALSE(CQirGestioneINI::ReadPilotVehicle(1234, driver, vehicle, "D0", "V0", dir.Path()));
    EXPECT_EQ(driver, "D0");
    EXPECT_EQ(vehicle, "V0");
    EXPECT_TRUE(settings.WritePilotVehicle(1234, "Anna", "Kart 7", dir.Path()));
    // The names are stored under section idlogger_<code>, key Pilota, readable with plain
    // GetPrivateProfileString.
    EXPECT_EQ(GetPrivateProfileString("idlogger_1234", "Pilota", "", dir.File("QIR_scaricocentraline.ini")),
              "Anna");
    // A folder with a trailing '/' finds the same file.
    EXPECT_TRUE(CQirGestioneINI::ReadPilotVehicle(1234, driver, vehicle, "D0", "V0", dir.Path() + "/"));
    EXPECT_EQ(driver, "Anna");
    EXPECT_EQ(vehicle, "Kart 7");
    EXPECT_FALSE(CQirGestioneINI::ReadPilotVehicle(99, driver, vehicle, "D0", "V0", dir.Path()));
    EXPECT_EQ(driver, "D0") << "another logger's names are not returned";
    // The largest 32-bit unsigned logger code still round-trips.
    EXPECT_TRUE(settings.WritePilotVehicle(4294967295u, "Max", "Car", dir.Path()));
    EXPECT_TRUE(CQirGestioneINI::ReadPilotVehicle(4294967295u, driver, vehicle, "", "", dir.Path()));
    EXPECT_EQ(driver, "Max");
}

TEST(DownloadSettings, LastRunFileAndTrack) {
    TempDir dir;
    CQirGestioneINI settings;
    const std::string run = dir.Write("run.zoz", "x");
    EXPECT_TRUE(settings.WriteLastZozFile(run, dir.Path()));
    std::string path;
    // TRUE makes the read check that the stored file exists.
    EXPECT_TRUE(CQirGestioneINI::ReadLastZozFile(path, "def", TRUE, dir.Path()));
    EXPECT_EQ(path, run);
    std::remove(run.c_str());
    // Once the run file is gone, the checked read gives false and the default.
    EXPECT_FALSE(CQirGestioneINI::ReadLastZozFile(path, "def", TRUE, dir.Path()));
    EXPECT_EQ(path, "def");
    // Unchecked, the stored path comes back even though the file is gone.
    EXPECT_TRUE(CQirGestioneINI::ReadLastZozFile(path, "def", FALSE, dir.Path()));
    EXPECT_EQ(path, run);

    std::string track, championship;
    EXPECT_TRUE(settings.WriteLastTrackChampionship("", "Cup", dir.Path()));
    EXPECT_FALSE(CQirGestioneINI::ReadLastTrackChampionship(track, "T0", championship, "C0", dir.Path()));
    EXPECT_EQ(track, "T0") << "an empty stored track counts as missing";
    EXPECT_EQ(championship, "Cup");
    EXPECT_TRUE(settings.WriteLastTrackChampionship("Monza", "Cup", dir.Path()));
    EXPECT_TRUE(CQirGestioneINI::ReadLastTrackChampionship(track, "T0", championship, "C0", dir.Path()));
    EXPECT_EQ(track, "Monza");
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(settings.WriteLastTrackChampionship("A", "B", dir.File("none")));

    // The file name is joined with '/' only when the folder lacks one; an empty folder gives the
    // bare name.
    EXPECT_EQ(CQirGestioneINI::SettingsPath("/p"), "/p/QIR_scaricocentraline.ini");
    EXPECT_EQ(CQirGestioneINI::SettingsPath("/p/"), "/p/QIR_scaricocentraline.ini");
    EXPECT_EQ(CQirGestioneINI::SettingsPath(""), "QIR_scaricocentraline.ini");
}

// A damaged settings file gives defaults or values, never a crash.
TEST(DownloadSettings, DamagedFilesReadCleanly) {
    TempDir dir;
    const std::string good =
        "[ZozFileSet]\nZoz_NewFile=/p/DATA/run.zoz\n[idlogger_7]\nPilota=Anna\nVeicolo=Kart\n"
        "[Ultimo_Circuito]\nCircuito=Monza\n[Ultimo_Campionato]\nCampionato=Cup\n"
        "[ZOZ_Name_Items]\nitem0=1\nitem1=2\n";
    // A fixed seed keeps every run's damage the same.
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        std::string text = good;
        for (char& ch : text)
            if (rng() % 25 == 0) ch = static_cast<char>(rng() & 0xFF);
        dir.Write("QIR_scaricocentraline.ini", text);
        std::string s1, s2;
        CQirGestioneINI::ReadLastZozFile(s1, "d", TRUE, dir.Path());
        BOOL both = CQirGestioneINI::ReadPilotVehicle(7, s1, s2, "D", "V", dir.Path());
        EXPECT_TRUE(!both || (!s1.empty() && !s2.empty()));
        CQirGestioneINI::ReadLastTrackChampionship(s1, "T", s2, "C", dir.Path());
        // The track is either the stored name or the default "T", so it is never empty.
        EXPECT_FALSE(s1.empty());
        XFileIni_Zkt ini;
        ini.SetFile(dir.Path(), "QIR_scaricocentraline.ini");
        ini.SetSection("ZOZ_Name_Items");
        int n = 0;
        // Only that reading a damaged section does not crash is checked here.
        ini.ReadInt("item0", n);
    }
}

} // namespace
