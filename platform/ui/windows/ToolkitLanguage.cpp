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

// The catalogue's file name (without ".qm") for a language; none for English.
// Portuguese has only the Brazilian catalogue.
const char* CatalogueName(ToolkitLanguage language) {
    switch (language) {
    case ToolkitLanguage::kItalian:
        return "qtbase_it";
    case ToolkitLanguage::kSpanish:
        return "qtbase_es";
    case ToolkitLanguage::kGerman:
        return "qtbase_de";
    case ToolkitLanguage::kFrench:
        return "qtbase_fr";
    case ToolkitLanguage::kJapanese:
        return "qtbase_ja";
    case ToolkitLanguage::kFinnish:
        return "qtbase_fi";
    case ToolkitLanguage::kDutch:
        return "qtbase_nl";
    case ToolkitLanguage::kPortuguese:
        return "qtbase_pt_BR";
    case ToolkitLanguage::kEnglish:
        break;
    }
    return nullptr;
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
    const QString dir = folder.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : ToQ(folder);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromLatin1(name), dir) || translator->isEmpty()) {
        RemoveInstalled();
        return false;
    }
    // The new one is in place before the old one goes, so that open windows
    // change their texts once.
    QTranslator* old = Installed();
    if (old) old->setObjectName(QString());
    translator->setObjectName(kTranslatorName);
    translator->setProperty(kLanguageProperty, static_cast<int>(language));
    translator->setParent(app);
    QCoreApplication::installTranslator(translator.release());
    if (old) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    return true;
}

QLocale ToolkitLocale() {
    switch (CurrentToolkitLanguage()) {
    case ToolkitLanguage::kItalian:
        return QLocale(QLocale::Italian, QLocale::Italy);
    case ToolkitLanguage::kSpanish:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case ToolkitLanguage::kGerman:
        return QLocale(QLocale::German, QLocale::Germany);
    case ToolkitLanguage::kFrench:
        return QLocale(QLocale::French, QLocale::France);
    case ToolkitLanguage::kJapanese:
        return QLocale(QLocale::Japanese, QLocale::Japan);
    case ToolkitLanguage::kFinnish:
        return QLocale(QLocale::Finnish, QLocale::Finland);
    case ToolkitLanguage::kDutch:
        return QLocale(QLocale::Dutch, QLocale::Netherlands);
    case ToolkitLanguage::kPortuguese:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    case ToolkitLanguage::kEnglish:
        break;
    }
    return QLocale::system();
}

ToolkitLanguage CurrentToolkitLanguage() {
    const QTranslator* installed = Installed();
    return installed ? static_cast<ToolkitLanguage>(installed->property(kLanguageProperty).toInt())
                     : ToolkitLanguage::kEnglish;
}

} // namespace platform::ui
