/*
 * Looks up the download program's messages about an unreadable database in language database 4,
 * falling back to the English default text when no language manager is returned, and fills the
 * default's %s marks with the given values.
 */
#include "download/foundations/DatabaseTexts.h"

#include "download/foundations/GestioneLingue.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

std::string DatabaseMessageText(const char* key, const std::string& defaultText) {
    CGestioneLingue* language = GetLanguageManager(4);
    return language ? language->GetText(defaultText, "CONF_APP_MESSAGES", key) : defaultText;
}

} // namespace

std::string DatabaseDamagedText(const std::string& cause) {
    return platform::FillPlaceholders(
        DatabaseMessageText("IDS_MSGAPP_DB_FILE_DAMAGED", "The file is damaged: %s."), {cause});
}

// The table name comes first in the list, matching the first %s of the default text, and the cause
// second.
std::string DatabaseTableUnreadableText(const std::string& table, const std::string& cause) {
    return platform::FillPlaceholders(
        DatabaseMessageText("IDS_MSGAPP_DB_TABLE_UNREADABLE", "The table %s cannot be read: %s."),
        {table, cause});
}

} // namespace scarvon
