# The standard library's most used headers are compiled once per target, not
# once per source file; test targets add GoogleTest's. FENNO_PCH=OFF compiles
# every file on its own (for checking that each file includes what it uses).
option(FENNO_PCH "Precompile the most used headers of each target" ON)
set(FENNO_PCH_HEADERS <algorithm> <array> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <functional> <map> <memory> <string> <string_view> <vector>)

# fenno_precompile(<target> [<header>...]): the shared headers plus the given ones.
function(fenno_precompile target)
  if(FENNO_PCH)
    target_precompile_headers(${target} PRIVATE ${FENNO_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# fenno_library(<target> [DEPS <targets>...])
# One library per folder: every .cpp beside the CMakeLists.txt is compiled into
# <target>; the repository root is the include root ("platform/Text.h"). A
# folder whose code is all in its sub-folders (no .cpp of its own) gives an
# interface library that links DEPS, so dependants keep one name to link.
# Tests in tests/*.cpp become <target>_tests, run through CTest (with the
# extra environment VAR=value items of TEST_ENV, if any).
function(fenno_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;TEST_ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    fenno_precompile(${target})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(FENNO_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(test_sources)
      fenno_test_executable(${target}_tests SOURCES ${test_sources} DEPS ${target} ${ARG_TEST_DEPS}
                            ENV ${ARG_TEST_ENV})
    endif()
  endif()
endfunction()

# fenno_test_executable(<target> SOURCES ... DEPS ... [ENV VAR=value...]):
# a GoogleTest program with the test support library, registered with CTest.
function(fenno_test_executable target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  fenno_precompile(${target} <gtest/gtest.h>)
  # Test sources are compiled without optimisation in debug builds: the
  # code under test keeps the build's level, and the tests' own code
  # (mostly expectations) compiles in about half the time.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS}
                        fenno_test_support GTest::gtest GTest::gtest_main Threads::Threads)
  fenno_register_tests(${target} ${ARG_ENV})
endfunction()

# Every test runs headless, in a pinned time zone, with the source and
# program folders known. The environment is set by running each test through
# env. Further VAR=value arguments are added to that environment.
# After linking, the executable's tests are listed and each test suite becomes
# one CTest entry run in one process (cmake/FennoTestSuites.cmake): a process
# per test would pay the sanitizers' and the toolkit's start-up and the leak
# check once per test, most of a test run's cost.
function(fenno_register_tests target)
  fenno_test_environment(emulator)
  list(APPEND emulator ${ARGN})
  string(REPLACE ";" "|" emulator_arg "${emulator}")
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DTEST_EXECUTABLE=$<TARGET_FILE:${target}> -DTEST_EMULATOR=${emulator_arg}
            -DCTEST_FILE=${ctest_file} -DTIMEOUT=60 -P ${PROJECT_SOURCE_DIR}/cmake/FennoTestSuites.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_file})
endfunction()

# The command every test runs through: env with the tests' environment.
function(fenno_test_environment out)
  set(${out} /usr/bin/env QT_QPA_PLATFORM=offscreen TZ=Europe/Rome FENNO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
      FENNO_BUILD_PROGRAM_DIR=${FENNO_PROGRAM_DIR} PARENT_SCOPE)
endfunction()

# fenno_test_suite_again(<target> <suite> <name> VAR=value...): one test suite
# of <target> once more, as the CTest entry <name>, with further environment
# (the same checks under other conditions, such as another set of fonts).
function(fenno_test_suite_again target suite name)
  fenno_test_environment(command)
  add_test(NAME ${name} COMMAND ${command} ${ARGN} $<TARGET_FILE:${target}> --gtest_filter=${suite}.*)
endfunction()

# fenno_test_suite_under_window_manager(<target> <suite> <name> [VAR=value...]):
# one test suite of <target> once more, as the CTest entry <name>, in a
# virtual X display of its own with a window manager (openbox), where real
# windows are placed, activated, focused and dragged as a user meets them.
function(fenno_test_suite_under_window_manager target suite name)
  fenno_test_environment(command)
  add_test(NAME ${name} COMMAND ${command} ${ARGN}
           ${PROJECT_SOURCE_DIR}/tests/support/under-window-manager.sh
           $<TARGET_FILE:${target}> --gtest_filter=${suite}.*)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# fenno_program(<target> SOURCES ... DEPS ...): an executable placed in the program folder.
function(fenno_program target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${FENNO_PROGRAM_DIR})
endfunction()

# fenno_database(<name> OUTPUT <path in program folder> SOURCES <sql files> [TEXTS <folder>])
# Builds a SQLite file from reviewable SQL text; no database binary is committed.
# With TEXTS, the language text sources of <folder> (*.tsv) that name this
# database's file are inserted after the SQL.
function(fenno_database name)
  cmake_parse_arguments(ARG "" "OUTPUT;TEXTS" "SOURCES" ${ARGN})
  set(out ${FENNO_PROGRAM_DIR}/${ARG_OUTPUT})
  set(texts_args)
  set(texts_deps)
  if(ARG_TEXTS)
    get_filename_component(db_name ${ARG_OUTPUT} NAME)
    file(GLOB texts_deps CONFIGURE_DEPENDS ${ARG_TEXTS}/*.tsv)
    set(texts_args --texts ${ARG_TEXTS} ${db_name})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND fenno_sqlbuild ${out} ${ARG_SOURCES} ${texts_args}
    DEPENDS fenno_sqlbuild ${ARG_SOURCES} ${texts_deps}
    COMMENT "Building ${ARG_OUTPUT} from SQL"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${out})
endfunction()
