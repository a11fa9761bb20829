#include "platform/ui/windows/DialogTemplates.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ui/windows/UiInternal.h"
#include "platform/ui/windows/UiTemplateReader.h"

namespace platform::ui {

namespace {

struct Entry {
    std::string text;
    UINT id = 0;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> byName;
};

Registry& Templates() {
    static Registry registry;
    return registry;
}

// The controlId property of the top widget (the first <widget> element), or 0.
UINT ReadTopId(std::string_view text) {
    QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    int widgetDepth = 0;
    bool inIdProperty = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("widget")) {
                if (++widgetDepth > 1) return 0; // the top widget's own properties come first
            } else if (widgetDepth == 1 && xml.name() == QLatin1String("property")) {
                inIdProperty = xml.attributes().value("name") == QLatin1String(kControlIdProperty);
            } else if (inIdProperty && xml.name() == QLatin1String("number")) {
                bool ok = false;
                uint v = xml.readElementText().trimmed().toUInt(&ok);
                return ok ? v : 0;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("property")) {
            inIdProperty = false;
        }
    }
    return 0;
}

} // namespace

void RegisterDialogTemplate(std::string_view name, std::string_view uiText) {
    Entry e{std::string(uiText), ReadTopId(uiText)};
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.byName[std::string(name)] = std::move(e);
}

int RegisterDialogTemplateFolder(const std::string& folder) {
    QDir dir(ToQ(folder));
    int count = 0;
    for (const QString& file : dir.entryList({"*.ui"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QByteArray bytes = f.readAll();
        RegisterDialogTemplate(FromQ(QFileInfo(file).completeBaseName()),
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        ++count;
    }
    return count;
}

std::vector<std::string> DialogTemplateNames() {
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, e] : r.byName)
        names.push_back(name);
    return names;
}

std::string DialogTemplateName(UINT id) {
    if (id == 0) return {};
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& [name, e] : r.byName)
        if (e.id == id) return name;
    return {};
}

UINT DialogTemplateId(std::string_view name) {
    Registry& r = Templates();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? 0 : it->second.id;
}

QWidget* LoadDialogTemplate(std::string_view name, QWidget* parent, std::string* error) {
    std::string text;
    {
        Registry& r = Templates();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto it = r.byName.find(name);
        if (it == r.byName.end()) {
            if (error) *error = "no dialog template " + std::string(name);
            return nullptr;
        }
        text = it->second.text;
    }
    std::string why;
    QWidget* w = BuildFromUiText(text, parent, &why);
    if (!w && error) *error = "dialog template " + std::string(name) + ": " + why;
    return w;
}

} // namespace platform::ui
