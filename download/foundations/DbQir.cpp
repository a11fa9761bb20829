/*
 * Builds the configuration database on the generic layer. Its tables and their maps come from the
 * FENNO_CONFIG_TABLES list, and its failure messages are worded through language database 4 with
 * English fallbacks. One process-wide instance is built and destroyed under ConfigBuildMutex.
 */
#include "download/foundations/DbQir.h"

#include <new>

#include "download/foundations/DatabaseTexts.h"
#include "download/foundations/GestioneLingue.h"
#include "download/foundations/PathHelpers.h"
#include "download/foundations/XWinApp_Zkt.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

CDbQir* g_pConfigDb = nullptr;

} // namespace

CDbQir::CDbQir(const std::string& fileName, const std::string& folder)
    // Without its file no logger can be read: the user is told.
    : CDbGeneric(folder.empty() ? AppDir() + "/DATABASE/" : folder, fileName, TRUE, true) {
    Open(TRUE, FALSE);
}

CDbQir::~CDbQir() {
    // Runs before the map members are destroyed, so Shutdown empties the maps and clears m_maps
    // while they still exist; the base destructor's own Shutdown then finds no map to reach.
    Shutdown();
}

std::string CDbQir::OpenFailureHead() const {
    return ConfigDbUnreadableText(FilePath());
}

std::string CDbQir::DamagedText(const std::string& cause) const {
    return DatabaseDamagedText(cause);
}

std::string CDbQir::TableUnreadableText(const std::string& table, const std::string& cause) const {
    return DatabaseTableUnreadableText(table, cause);
}

std::string ConfigDbUnreadableText(const std::string& path) {
    std::string text;
    // When the language manager or its text is missing, text stays empty and the English text
    // below is used.
    if (CGestioneLingue* language = GetLanguageManager(4))
        text = language->GetText("", "CONF_APP_MESSAGES", "IDS_MSGAPP_CONFIG_DB_UNREADABLE");
    if (text.empty())
        text = "The configuration database %s is missing or damaged: without it the logger's configuration "
               "cannot be read. Install the program again to restore it.";
    // The file path goes in as the text's one placeholder value.
    return platform::FillPlaceholders(text, {path});
}

void CDbQir::LoadTables(){
// Each listed table gets a new record set; its map member is made only when absent, so a later
// LoadTables registers the same map object again.
#define FENNO_CFG_REGISTER(P_stem, P_table, P_key, P_find, P_findKind, P_shared)                             \
    {                                                                                                        \
        auto recordset = std::make_unique<CRec##P_stem>(this);                                               \
        recordset->SetTableName(P_table);                                                                    \
        if (!m_pMap##P_stem) m_pMap##P_stem = std::make_unique<XMapStructRec##P_stem>();                     \
        AddTable(recordset.release(), m_pMap##P_stem.get());                                                 \
    }
    FENNO_CONFIG_TABLES(FENNO_CFG_REGISTER)
#undef FENNO_CFG_REGISTER
}

std::recursive_mutex& ConfigBuildMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

CDbQir* GetConfigDb() {
    // The whole file is read inside this lock, so a second thread asking first waits and then gets
    // the same object.
    std::lock_guard<std::recursive_mutex> lock(ConfigBuildMutex());
    if (!g_pConfigDb) {
        try {
            g_pConfigDb = new CDbQir(kConfigDbFileName);
        } catch (const std::bad_alloc&) {
            g_pConfigDb = nullptr;
        }
    }
    return g_pConfigDb;
}

void FreeConfigDb() {
    std::lock_guard<std::recursive_mutex> lock(ConfigBuildMutex());
    delete g_pConfigDb;
    g_pConfigDb = nullptr;
}

} // namespace scarvon
