#pragma once
// Builds widgets from the text of a Designer ".ui" template: the subset the
// programs' templates use (dialogs and main windows, the toolkit's common
// controls, box and grid layouts, spacers, menus and actions, buddies, tab
// stops). Reads with the toolkit's core XML reader, so programs need not load
// the toolkit's form-loader library at start-up; the widgets, layouts,
// properties and menus it makes are the ones that loader makes.
#include <string>
#include <string_view>

class QWidget;

namespace platform::ui {

// The deepest element nesting a template may have.
inline constexpr int kUiTemplateMaxDepth = 128;

// Builds the template's top widget (owned by parent when given). Gives null
// and the reason in error (with the line and column of the text) when the text
// is not well-formed, uses an element, class, property or value the reader
// does not know, or a value does not suit its property; nothing is left behind
// then. Interface thread only.
QWidget* BuildFromUiText(std::string_view uiText, QWidget* parent, std::string* error = nullptr);

} // namespace platform::ui
