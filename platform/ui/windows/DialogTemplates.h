#pragma once
// Dialog templates: Qt Designer ".ui" files compiled by uic at build time and
// registered by name (the file name without ".ui", the resource symbol such as
// "IDD_ABOUTBOX") with the numeric resource id their top widget carries in the
// property "controlId". Every control carries its id the same way and its
// object name is its resource symbol. The build generates, for each folder of
// templates, a function that registers the folder's table (see
// cmake/FennoUiTemplates.cmake); programs call it at start-up.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class QWidget;

namespace platform::ui {

// One compiled template: its name, its resource id (0 when it gives none) and
// the uic setup code that builds its top widget (owned by parent when given).
struct DialogTemplate {
    const char* name;
    UINT id;
    QWidget* (*build)(QWidget* parent);
};

// Registers a template, replacing one of the same name. Thread-safe.
void RegisterDialogTemplate(const DialogTemplate& compiled);
// The registered template names, sorted.
std::vector<std::string> DialogTemplateNames();
// The name of the template with this resource id, or empty.
std::string DialogTemplateName(UINT id);
// The resource id a template gives itself, or 0.
UINT DialogTemplateId(std::string_view name);
// Builds the template's widgets (interface thread); null with the reason in
// error when there is no such template.
QWidget* LoadDialogTemplate(std::string_view name, QWidget* parent, std::string* error = nullptr);

} // namespace platform::ui
