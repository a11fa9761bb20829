# fenno_ui_templates(<target> FUNCTION <name> FOLDERS <folder>...)
# Embeds every Qt Designer file (*.ui) of the folders into <target>: a
# generated source defines `void <name>()`, which registers each template
# under its file name (platform::ui::RegisterDialogTemplate). The program calls
# it once at start-up. The .ui files stay the only source: edit them in Designer.
set(FENNO_EMBED_UI_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedUiTemplates.cmake)

function(fenno_ui_templates target)
  cmake_parse_arguments(ARG "" "FUNCTION" "FOLDERS" ${ARGN})
  set(files)
  foreach(dir IN LISTS ARG_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.ui)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  string(REPLACE ";" "|" files_arg "${files}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${out} -DFUNCTION=${ARG_FUNCTION} -DFILES=${files_arg}
            -P ${FENNO_EMBED_UI_SCRIPT}
    DEPENDS ${files} ${FENNO_EMBED_UI_SCRIPT}
    COMMENT "Embedding dialog templates for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
