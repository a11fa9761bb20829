#pragma once
// Dialog templates: Qt Designer ".ui" texts, registered by name (the file
// name without ".ui", the resource symbol such as "IDD_ABOUTBOX"). The top
// widget may carry its numeric resource id in the property "controlId"; every
// control carries its id the same way and its object name is its resource
// symbol. Programs register their templates at start-up (the build embeds
// each program's folder of templates, see cmake/FennoUiTemplates.cmake), or
// from a folder at run time.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class QWidget;

namespace platform::ui {

// Registers (or replaces) a template. Thread-safe.
void RegisterDialogTemplate(std::string_view name, std::string_view uiText);
// Registers every "*.ui" file of a folder; gives how many.
int RegisterDialogTemplateFolder(const std::string& folder);
// The registered template names, sorted.
std::vector<std::string> DialogTemplateNames();
// The name of the template with this resource id, or empty.
std::string DialogTemplateName(UINT id);
// The resource id a template gives itself, or 0.
UINT DialogTemplateId(std::string_view name);
// Builds the template's widgets (interface thread); null with the reason in
// error when there is no such template or it cannot be read.
QWidget* LoadDialogTemplate(std::string_view name, QWidget* parent, std::string* error = nullptr);

} // namespace platform::ui
