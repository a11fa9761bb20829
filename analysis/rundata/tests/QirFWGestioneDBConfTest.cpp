/*
 * Tests how CQirFWGestioneDBConf opens the configuration database from a program folder built by
 * ConfigFolder. The connection opens read-only and is kept across repeated opens until
 * CloseConfigDatabase, and m_nOpen follows whether it is open. A failure either fills the caller's
 * error string or, when none is passed, shows a single OK message box. ScriptedMessageBoxes
 * captures the boxes so tests can check how many appeared. Further tests cover a write-protected
 * folder left in WAL mode, an empty folder name, and a folder whose name looks like
 * connection-string attributes.
 */
#include "analysis/rundata/QirFWGestioneDBConf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigDatabaseFixture.h"
#include "platform/MessageBox.h"
#include "tests/support/TempDir.h"

using namespace trelvo;
using configfixture::ConfigFolder;

namespace {

// Builds a configuration folder whose database holds a single sensor row.
ConfigFolder OneSensor() {
    return ConfigFolder([](CDatabase& db) { configfixture::AddSensor(db, 0, 10); });
}

TEST(QirFWGestioneDBConf, OpensReadOnlyOnceAndCloses) {
    const ConfigFolder folder = OneSensor();
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scope(boxes);

    CQirFWGestioneDBConf conf;
    ASSERT_EQ(conf.OpenConfigDatabase(folder.Folder()), 1);
    EXPECT_EQ(conf.m_nOpen, 1);
    EXPECT_FALSE(conf.GetDatabase()->CanUpdate());
    EXPECT_EQ(conf.GetDatabase()->GetDatabaseName(), "Configs_20800QIR");

    // A second open keeps the connection: even a folder without a database answers 1.
    EXPECT_EQ(conf.OpenConfigDatabase("/no/such/folder/"), 1);
    // The path still names the first folder's database, so the second call did not reconnect.
    EXPECT_EQ(conf.GetDatabase()->GetDatabasePath(), folder.DatabasePath());

    conf.CloseConfigDatabase();
    EXPECT_EQ(conf.m_nOpen, 0);
    EXPECT_FALSE(conf.GetDatabase()->IsOpen());
    conf.CloseConfigDatabase(); // harmless when closed

    // The folder without its trailing separator opens as well.
    std::string bare = folder.Folder();
    // Drops the trailing '/' so the folder is passed without its separator.
    bare.pop_back();
    EXPECT_EQ(conf.OpenConfigDatabase(bare), 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A write-protected program folder with the database left in WAL mode by an
// earlier writable connection: it opens, its rows are read, nothing appears.
TEST(QirFWGestioneDBConf, WriteProtectedFolderOpensWithoutWritingThere) {
    namespace fs = std::filesystem;
    const ConfigFolder folder = OneSensor();
    {
        CDatabase writer;
        writer.OpenEx("DBQ=" + folder.DatabasePath());
        // A writable connection is checked to leave the database in WAL journal mode before write
        // permission is taken away.
        ASSERT_EQ(writer.Query("PRAGMA journal_mode")[0][0].GetString(), "wal");
    }
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const std::vector<std::string> before = listing();
    // Write bits are removed from both the folder and the database, so any file the read-only open
    // tried to add would fail or show up in the listing.
    fs::permissions(folder.Folder(), write, fs::perm_options::remove);
    fs::permissions(folder.DatabasePath(), write, fs::perm_options::remove);
    {
        CQirFWGestioneDBConf conf;
        ASSERT_EQ(conf.OpenConfigDatabase(folder.Folder()), 1);
        EXPECT_EQ(conf.GetDatabase()->Query("SELECT count(*) FROM FW_SENSORI")[0][0].GetInt64(), 1);
        EXPECT_EQ(listing(), before);
    }
    // The listing is checked again after the connection has been destroyed.
    EXPECT_EQ(listing(), before);
    // Write permission is restored so the temporary folder can be removed.
    fs::permissions(folder.Folder(), write, fs::perm_options::add);
    fs::permissions(folder.DatabasePath(), write, fs::perm_options::add);
}

TEST(QirFWGestioneDBConf, EmptyFolderFailsSilently) {
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scope(boxes);
    CQirFWGestioneDBConf conf;
    std::string error = "unchanged";
    // An empty folder returns 0 and neither writes the error text nor shows a box.
    EXPECT_EQ(conf.OpenConfigDatabase("", &error), 0);
    EXPECT_EQ(conf.OpenConfigDatabase(""), 0);
    EXPECT_EQ(error, "unchanged");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(QirFWGestioneDBConf, FailedConnectionIsReported) {
    testsupport::TempDir empty;
    testsupport::TempDir garbage;
    // A 4096-byte file of repeated 0x5A bytes takes the database's name.
    garbage.Write(configfixture::kDatabaseName, std::string(4096, '\x5A'));
    const std::string folders[] = {empty.Path() + "/", garbage.Path() + "/"};

    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        platform::ScriptedMessageBoxes boxes;
        platform::ScopedMessageBoxHandler scope(boxes);
        const std::string head =
            "ERROR opening QIR Configuration Database 'Configs_20800QIR.mdb'\nin folder '" + folder +
            "'.\n\nReturn code: ";

        CQirFWGestioneDBConf conf;
        std::string error;
        EXPECT_EQ(conf.OpenConfigDatabase(folder, &error), 0);
        EXPECT_EQ(conf.m_nOpen, 0);
        EXPECT_FALSE(conf.GetDatabase()->IsOpen());
        // The error must begin with the fixed head naming the database file and folder, and must
        // also contain a "State:" part.
        EXPECT_EQ(error.rfind(head, 0), 0u) << error;
        EXPECT_NE(error.find("State:"), std::string::npos) << error;
        EXPECT_TRUE(boxes.Boxes().empty());

        // Without an error text the same text goes into an OK box.
        EXPECT_EQ(conf.OpenConfigDatabase(folder), 0);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, error);
        // Only the type bits of the box style are compared, so the box must be a plain OK box.
        EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, MB_OK);
    }
}

TEST(QirFWGestioneDBConf, FolderNameCannotRedirectTheConnection) {
    // A folder whose name looks like connect-string attributes still names
    // the database inside it.
    testsupport::TempDir root;
    // The folder name contains ";DBQ=" and braces; the open must still use the database inside
    // this folder and not other.mdb.
    const std::string odd = root.Path() + "/cfg;DBQ=" + root.Path() + "/other.mdb;x={y}";
    std::filesystem::create_directories(odd);
    {
        CDatabase db;
        configfixture::CreateEmpty(db, odd + "/" + configfixture::kDatabaseName);
        db.ExecuteSQL(configfixture::SchemaSql());
        db.Close();
    }
    root.Write("other.mdb", std::string());

    CQirFWGestioneDBConf conf;
    std::string error;
    ASSERT_EQ(conf.OpenConfigDatabase(odd + "/", &error), 1) << error;
    EXPECT_EQ(conf.GetDatabase()->GetDatabasePath(), odd + "/" + configfixture::kDatabaseName);
}

} // namespace
