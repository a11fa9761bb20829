/*
 * Owns the connection to the configuration database and a sensor cache shared over it.
 * OpenConfigDatabase builds the connect string from a folder, opens the database read-only and
 * sets m_nOpen. On any failure it closes the connection and hands the message to the caller or a
 * message box. SharedSensorCache is made on its first call over m_database. CloseConfigDatabase
 * releases the cache before closing the connection.
 */
#include "analysis/rundata/QirFWGestioneDBConf.h"

#include <new>

#include "analysis/rundata/QirSensorConfigCache.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "platform/db/ConnectString.h"

namespace trelvo {

namespace {

// Caps the length of an allocation failure's text in the message, measured in UTF-8.
constexpr std::size_t kExceptionMessageMax = 255;

using platform::ConnectValue;

// The first lines shared by every failure message except the database exception's, which formats
// its own header with the return code and error texts.
std::string FailureHead(const std::string& folder) {
    return std::string("ERROR opening QIR Configuration Database '") +
           CQirFWGestioneDBConf::kDatabaseFileName + "' \nin folder '" + folder + "'.\n";
}

} // namespace

CQirFWGestioneDBConf::CQirFWGestioneDBConf() = default;

CQirFWGestioneDBConf::~CQirFWGestioneDBConf() = default;

std::string CQirFWGestioneDBConf::BuildConnectString(const std::string& folder) {
    // The database file's full path is the folder followed by the file name, so the folder must
    // already end with a separator.
    const std::string dbq = folder + kDatabaseFileName;
    // Each path in the string goes through ConnectValue, and the DSN file is looked for in the
    // same folder.
    return "FileDSN=" + ConnectValue(folder + kDsnFileName) + ";SERVER=" + ConnectValue(folder) + ";UID=sa" +
           ";DATABASE=" + kDatabaseFileName + ";DefaultDir=" + ConnectValue(folder) +
           ";DBQ=" + ConnectValue(dbq);
}

int CQirFWGestioneDBConf::OpenConfigDatabase(const std::string& folderIn, std::string* errorText) {
    // An empty folder gives 0 without touching the connection or reporting anything.
    if (folderIn.empty()) return 0;
    // An open connection gives 1 even when folderIn names another folder; the database is not
    // reopened.
    if (m_nOpen == 1) return 1;

    std::string folder = folderIn;
    // A missing separator is added: "C:/Data" becomes "C:/Data/", and "C:\Data\" is kept as it is.
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';

    std::string failure;
    try {
        // Opened at start-up, first read when a run is loaded: its tables are read then.
        if (m_database.OpenEx(BuildConnectString(folder),
                              CDatabase::openReadOnly | CDatabase::openSchemaOnFirstUse) &&
            m_database.IsOpen()) {
            m_nOpen = 1;
            return 1;
        }
        // No exception, yet no connection: still a failure to report.
        failure = FailureHead(folder);
    } catch (const CDBException& e) {
        // The database exception's return code and its two texts are added after the header.
        failure = platform::Format(
            "ERROR opening QIR Configuration Database '%s'\nin folder '%s'.\n\nReturn code: %d\n%s\n%s",
            kDatabaseFileName, folder.c_str(), static_cast<int>(e.m_nRetCode), e.m_strError.c_str(),
            e.m_strStateNativeOrigin.c_str());
    } catch (const std::bad_alloc& e) {
        failure = FailureHead(folder) + "\n" + platform::TruncateUtf8(e.what(), kExceptionMessageMax);
    } catch (...) {
        failure = FailureHead(folder);
    }

    // Every failure path reaches this point. The flag is cleared and Close is attempted, with its
    // exceptions swallowed so that the report below still happens.
    m_nOpen = 0;
    try {
        m_database.Close();
    } catch (...) {
    }
    // The caller's string takes the text in place of the message box, so the failure is reported
    // only once.
    if (errorText != nullptr)
        *errorText = failure;
    else
        AfxMessageBox(failure, MB_OK);
    return 0;
}

std::shared_ptr<CQirSensorConfigCache> CQirFWGestioneDBConf::SharedSensorCache() {
    // The cache is made once and then returned until CloseConfigDatabase resets it. After a failed
    // creation the result is null, and the next call tries again.
    if (!m_sensorCache) {
        try {
            m_sensorCache = std::make_shared<CQirSensorConfigCache>(&m_database);
        } catch (...) {
            m_sensorCache.reset(); // a failed creation leaves none
        }
    }
    return m_sensorCache;
}

void CQirFWGestioneDBConf::CloseConfigDatabase() {
    // Releasing the cache first drops this object's reference to something built over m_database
    // before the connection closes. Other holders of the shared pointer keep their own copy.
    m_sensorCache.reset();
    try {
        if (m_database.IsOpen()) m_database.Close();
    } catch (...) {
    }
    // The flag is cleared even when Close throws, so IsOpen reports closed afterwards.
    m_nOpen = 0;
}

} // namespace trelvo
