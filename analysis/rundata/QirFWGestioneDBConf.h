#pragma once
// The analysis program's connection to the configuration database
// "Configs_20800QIR.mdb" (sensors, units, conversions, curves and sets), opened
// read-only once at start-up and closed at exit.
#include <memory>
#include <string>

#include "platform/WinTypes.h"
#include "platform/db/Database.h"

namespace trelvo {

class CQirSensorConfigCache;

class CQirFWGestioneDBConf {
public:
    static constexpr const char* kDatabaseFileName = "Configs_20800QIR.mdb";
    static constexpr const char* kDsnFileName = "QIRDB.dsn";

    CQirFWGestioneDBConf();
    virtual ~CQirFWGestioneDBConf();
    CQirFWGestioneDBConf(const CQirFWGestioneDBConf&) = delete;
    CQirFWGestioneDBConf& operator=(const CQirFWGestioneDBConf&) = delete;

    // Opens the database in folder (the DATABASE folder, with its trailing
    // separator; one is added when missing). Gives 1 when the connection is
    // open (also when it already was); 0 for an empty folder or when the
    // connection cannot be made. The failure's text goes into *errorText when
    // one is given, else into a message box.
    int OpenConfigDatabase(const std::string& folder, std::string* errorText = nullptr);
    // Closes the connection when one is open; the open flag becomes 0.
    void CloseConfigDatabase();

    // The connect string OpenConfigDatabase uses for a folder (with its trailing separator).
    static std::string BuildConnectString(const std::string& folder);

    bool IsOpen() const { return m_nOpen == 1; }
    CDatabase* GetDatabase() { return &m_database; }
    // The sensor rows, unit tables and conversion tables every run converts
    // with, made on first use: the database does not change while it is open,
    // so a run opened later reads nothing from it again. Null when it cannot
    // be made. Closing the database lets it go.
    std::shared_ptr<CQirSensorConfigCache> SharedSensorCache();

    CDatabase m_database;
    LONG m_nOpen = 0; // 1 while the connection opened here is open

private:
    std::shared_ptr<CQirSensorConfigCache> m_sensorCache;
};

} // namespace trelvo
