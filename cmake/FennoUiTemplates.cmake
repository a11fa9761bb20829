# fenno_ui_templates(<target> FUNCTION <name> FOLDERS <folder>...)
# Compiles every Qt Designer file (*.ui) of the folders with uic into the
# library <target>_templates, which <target> links: a generated source holds
# each template's setup code and defines `void <name>()`, which registers the
# table of them by file name, with the resource id each top widget carries
# (platform::ui::RegisterDialogTemplate). The program calls it once at
# start-up. The .ui files stay the only source: edit them in Designer; one
# that uic refuses fails the build.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
set(FENNO_UI_TABLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/UiTemplateTable.cmake)

function(fenno_ui_templates target)
  cmake_parse_arguments(ARG "" "FUNCTION" "FOLDERS" ${ARGN})
  set(files)
  foreach(dir IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.ui)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  # uic's classes get the function's name as a postfix, so that templates of
  # the same name in two programs' folders can be linked into one executable.
  set(headers_dir ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION})
  set(uic_commands)
  set(headers)
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME_WE)
    list(APPEND headers ${headers_dir}/ui_${name}.h)
    list(APPEND uic_commands COMMAND Qt6::uic --no-autoconnection --no-protection
         --postfix _${ARG_FUNCTION} -o ${headers_dir}/ui_${name}.h ${file})
  endforeach()
  string(REPLACE ";" "|" files_arg "${files}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
  add_custom_command(OUTPUT ${out} ${headers}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${headers_dir}
    ${uic_commands}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${out} -DFUNCTION=${ARG_FUNCTION} -DFILES=${files_arg}
            -P ${FENNO_UI_TABLE_SCRIPT}
    DEPENDS ${files} ${FENNO_UI_TABLE_SCRIPT} Qt6::uic
    COMMENT "Compiling the dialog templates of ${target} with uic"
    VERBATIM)
  add_library(${target}_templates STATIC ${out})
  target_include_directories(${target}_templates PRIVATE ${headers_dir})
  target_link_libraries(${target}_templates PUBLIC fenno_platform_ui Qt6::Widgets)
  target_link_libraries(${target} PRIVATE ${target}_templates)
endfunction()
