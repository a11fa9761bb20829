#include "download/logger/SaveMessages.h"

#include "download/foundations/GestioneLingue.h"
#include "platform/Text.h"

namespace scarvon {

namespace {

// The language text of key with its one "%s" replaced by arg (the text is never used as a format).
std::string MessageWith(const std::string& key, const std::string& defaultText, const std::string& arg) {
    CGestioneLingue* language = GetLanguageManager(4);
    return platform::FillPlaceholders(
        language ? language->GetText(defaultText, "CONF_APP_MESSAGES", key) : defaultText, {arg});
}

} // namespace

std::string NoSpaceLeftText(const std::string& folder, const std::string& keptImage) {
    std::string text = MessageWith("IDS_MSGAPP_NO_SPACE_LEFT",
                                   "No space left on the device: the folder %s is full.", folder);
    if (!keptImage.empty())
        text += "\n" +
                MessageWith("IDS_MSGAPP_DOWNLOAD_KEPT_IN", "The downloaded data is kept in %s.", keptImage);
    return text;
}

} // namespace scarvon
