/*
 * Installs one translation catalogue of the toolkit in the running application and reads back
 * which one is in place. The catalogue is a direct child of the application object with a fixed
 * object name, and it carries its language as a property. Installed finds it by that name, and
 * CurrentToolkitLanguage and ToolkitLocale read the language from it, so there is no other stored
 * state. UseToolkitLanguage loads the new catalogue before it removes the old one. A language
 * without a row in kLanguageFiles, or a load that fails, leaves no catalogue installed.
 */
#include "platform/ui/windows/ToolkitLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstddef>
#include <iterator>
#include <memory>

#include "platform/ui/drawing/QtText.h"
#include "platform/ui/windows/UiInternal.h"

namespace platform::ui {

namespace {

// The installed catalogue is a child of the application object, found by this
// name; the language it is for is kept as a property.
constexpr const char* kTranslatorName = "fennoToolkitTranslator";
constexpr const char* kLanguageProperty = "fennoToolkitLanguage";

// Each language's catalogue file name (without ".qm") and locale; English
// has neither. Portuguese has only the Brazilian catalogue.
struct LanguageFiles {
    ToolkitLanguage language;
    const char* catalogue;
    const char* locale;
};
// FilesOf scans this table in order. English has no row, so FilesOf gives null for it, and callers
// take null to mean no catalogue and the system locale.
constexpr LanguageFiles kLanguageFiles[] = {
    {ToolkitLanguage::kItalian, "qtbase_it", "it_IT"},
    {ToolkitLanguage::kSpanish, "qtbase_es", "es_ES"},
    {ToolkitLanguage::kGerman, "qtbase_de", "de_DE"},
    {ToolkitLanguage::kFrench, "qtbase_fr", "fr_FR"},
    {ToolkitLanguage::kJapanese, "qtbase_ja", "ja_JP"},
    {ToolkitLanguage::kFinnish, "qtbase_fi", "fi_FI"},
    {ToolkitLanguage::kDutch, "qtbase_nl", "nl_NL"},
    {ToolkitLanguage::kPortuguese, "qtbase_pt_BR", "pt_BR"},
};

const LanguageFiles* FilesOf(ToolkitLanguage language) {
    for (const LanguageFiles& files : kLanguageFiles)
        if (files.language == language) return &files;
    return nullptr;
}

const char* CatalogueName(ToolkitLanguage language) {
    const LanguageFiles* files = FilesOf(language);
    return files ? files->catalogue : nullptr;
}

QTranslator* Installed() {
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->findChild<QTranslator*>(kTranslatorName, Qt::FindDirectChildrenOnly) : nullptr;
}

void RemoveInstalled() {
    if (QTranslator* old = Installed()) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
}

} // namespace

// Maps a database language index to a toolkit language through a fixed table. Index 6 gives
// Italian. Negative indices and indices from 10 up, for example -1 or 10, give English.
ToolkitLanguage ToolkitLanguageOfIndex(long languageIndex) {
    constexpr ToolkitLanguage kByIndex[] = {ToolkitLanguage::kItalian, ToolkitLanguage::kEnglish,
                                            ToolkitLanguage::kSpanish, ToolkitLanguage::kGerman,
                                            ToolkitLanguage::kFrench,  ToolkitLanguage::kJapanese,
                                            ToolkitLanguage::kItalian, ToolkitLanguage::kFinnish,
                                            ToolkitLanguage::kDutch,   ToolkitLanguage::kPortuguese};
    return languageIndex >= 0 && static_cast<std::size_t>(languageIndex) < std::size(kByIndex)
               ? kByIndex[static_cast<std::size_t>(languageIndex)]
               : ToolkitLanguage::kEnglish;
}

bool UseToolkitLanguage(ToolkitLanguage language, const std::string& folder) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    const char* name = CatalogueName(language);
    if (!name) {
        RemoveInstalled();
        return true;
    }
    // An empty folder means the toolkit's own translations path. Any other folder is converted
    // with ToQ and used as given.
    const QString dir = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : ToQ(folder);
    auto translator = std::make_unique<QTranslator>();
    // A catalogue that loads but holds no messages counts as a failure too. In either case the old
    // catalogue is removed, which leaves English in place.
    if (!translator->load(QString::fromLatin1(name), dir) || translator->isEmpty()) {
        RemoveInstalled();
        return false;
    }
    // The new one is in place before the old one goes, so that open windows
    // change their texts once.
    QTranslator* old = Installed();
    // Clearing the old translator's name means that findChild by kTranslatorName finds only the
    // new translator from here on.
    if (old) old->setObjectName(QString());
    translator->setObjectName(kTranslatorName);
    translator->setProperty(kLanguageProperty, static_cast<int>(language));
    // Being parented to the application is what lets Installed find the translator. release hands
    // ownership to that parent.
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.release());
    if (old) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    return true;
}

QLocale ToolkitLocale() {
    const LanguageFiles* files = FilesOf(CurrentToolkitLanguage());
    // With no catalogue installed (English), the locale is the system's, not one built from a
    // locale name.
    return files ? QLocale(QString::fromLatin1(files->locale)) : QLocale::system();
}

ToolkitLanguage CurrentToolkitLanguage() {
    // The property is stored as an int in UseToolkitLanguage and cast back to the enum here.
    const QTranslator* installed = Installed();
    return installed ? static_cast<ToolkitLanguage>(installed->property(kLanguageProperty).toInt())
                     : ToolkitLanguage::kEnglish;
}

} // namespace platform::ui
