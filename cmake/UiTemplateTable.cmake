# Script mode: writes OUTPUT, the C++ source of a folder's template table. It
# includes uic's header of each Designer file listed in FILES ("|"-separated),
# builds each template's top widget with it, and defines FUNCTION, which
# registers every template under its file name with the resource id its top
# widget carries (the dynamic property controlId).
string(REPLACE "|" ";" files "${FILES}")
set(ws "[ \t\r\n]*")
set(includes "")
set(builders "")
set(rows "")
foreach(file IN LISTS files)
  if(file STREQUAL "")
    continue()
  endif()
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} text)
  # The top widget: the first <widget> element, its class and name.
  string(REGEX MATCH "<widget[^>]*>" top "${text}")
  string(REGEX MATCH "class=\"([^\"]*)\"" found "${top}")
  set(top_class "${CMAKE_MATCH_1}")
  if(top_class STREQUAL "")
    message(FATAL_ERROR "${file}: no top widget")
  endif()
  # uic names its class after <class> (Designer writes the top widget's name).
  string(REGEX MATCH "<class>${ws}([^<]*[^< \t\r\n])${ws}</class>" found "${text}")
  set(ui_class "${CMAKE_MATCH_1}")
  if(ui_class STREQUAL "")
    message(FATAL_ERROR "${file}: no <class> element naming the template")
  endif()
  # The top widget's own properties come before its first child widget.
  string(FIND "${text}" "${top}" at)
  string(LENGTH "${top}" top_length)
  math(EXPR at "${at} + ${top_length}")
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(FIND "${rest}" "<widget" child)
  if(NOT child EQUAL -1)
    string(SUBSTRING "${rest}" 0 ${child} rest)
  endif()
  set(id 0)
  if(rest MATCHES "<property[^>]*name=\"controlId\"[^>]*>${ws}<number>${ws}([0-9]+)${ws}</number>")
    set(id ${CMAKE_MATCH_1})
  endif()
  string(MAKE_C_IDENTIFIER "Build_${name}" builder)
  string(APPEND includes "#include \"ui_${name}.h\"\n")
  string(APPEND builders
    "QWidget* ${builder}(QWidget* parent) {\n"
    "    auto* top = new ${top_class}(parent);\n"
    "    Ui_${ui_class}_${FUNCTION}().setupUi(top);\n"
    "    return top;\n"
    "}\n\n")
  string(APPEND rows "        {\"${name}\", ${id}u, &${builder}},\n")
endforeach()
set(source "// Generated from the dialog templates (.ui) by cmake/UiTemplateTable.cmake;
// edit those, not this file.
#include \"platform/ui/windows/DialogTemplates.h\"

${includes}
void ${FUNCTION}();

namespace {

${builders}} // namespace

void ${FUNCTION}() {
    static constexpr platform::ui::DialogTemplate kTemplates[] = {
${rows}    };
    for (const platform::ui::DialogTemplate& t : kTemplates)
        platform::ui::RegisterDialogTemplate(t);
}
")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${source}")
