# Shared settings for every target of ours: warnings and the precompiled header.
#
# One precompiled header is built once (target mer_pch) and reused by every
# library and program; the test support library and the benchmarks reuse a
# second one (mer_test_pch) that adds GoogleTest, and the test programs the
# same again with their own options (mer_test_program_pch). The headers of the
# screens are checked with one more (mer_ui_pch) that adds the toolkit: every
# file of theirs reads all of it, and parsing it cost each file, and each
# header checked on its own, about three seconds. Building one header per
# target cost ~15 s of compiler time per target; reuse needs the same compiler
# flags everywhere, which is why every target is compiled position
# independent (-fPIC) and with the same warnings. The screens and their
# tests build their own instead, with the headers of ours most of their files
# read as well (OWN_PCH in mer_setup): with 14 to 19 unity batches each,
# reading those once pays for building it.
set(MER_PCH_HEADERS
  <algorithm> <atomic> <chrono> <coroutine> <functional> <map> <memory> <optional> <stdexcept>
  <string> <unordered_map> <utility> <variant> <vector>
  <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDebug> <QtCore/QEventLoop> <QtCore/QList>
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QString> <QtCore/QUrl> <QtCore/QVariant>
  <nlohmann/json.hpp> <cmake/pch/json_uses.h>)
set(MER_TEST_PCH_HEADERS ${MER_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)
set(MER_UI_PCH_HEADERS ${MER_PCH_HEADERS} <toolkit/tk.h>)
set(MER_UI_TEST_PCH_HEADERS ${MER_TEST_PCH_HEADERS} <toolkit/tk.h>)
set(MER_WARNINGS -Wall -Wextra)
if(MER_WERROR)
  list(APPEND MER_WARNINGS -Werror)
endif()

# The targets that own the shared headers. They compile one empty file; their
# usage requirements give the include paths the headers need.
# mer_pch_target(<name> HEADERS <header...> LIBS <lib...> [OPTIONS <option...>])
function(mer_pch_target name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  set(stub ${CMAKE_BINARY_DIR}/${name}_stub.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// Carries the shared precompiled header.\n")
  endif()
  add_library(${name} OBJECT ${stub})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_compile_options(${name} PRIVATE ${MER_WARNINGS} ${A_OPTIONS})
  target_link_libraries(${name} PRIVATE Qt6::Core nlohmann_json::nlohmann_json ${A_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# mer_setup(<target> [NO_PCH] [TEST_PCH] [UI_PCH] [TEST_PROGRAM]
#           [OWN_PCH <header...>]): TEST_PROGRAM marks a test program, compiled
# with MER_TEST_PROGRAM_OPTIONS (the top CMakeLists.txt says why); a test
# program with the toolkit's header is one.
# OWN_PCH: the target builds a precompiled header of its own, the shared one's
# headers plus the given ones (headers of ours that most of its unity batches
# read; each batch read them again, seconds each). Only where it pays:
# building the header costs about what one or two batches save. The header check
# (below) keeps to the lean shared header, which holds nothing of ours but
# the toolkit, so a header that forgets an include still fails it.
function(mer_setup target)
  cmake_parse_arguments(A "NO_PCH;TEST_PCH;UI_PCH;TEST_PROGRAM" "" "OWN_PCH" ${ARGN})
  if(A_TEST_PCH AND A_UI_PCH)
    set(A_TEST_PROGRAM ON)
  endif()
  target_compile_options(${target} PRIVATE ${MER_WARNINGS})
  if(A_TEST_PROGRAM)
    target_compile_options(${target} PRIVATE ${MER_TEST_PROGRAM_OPTIONS})
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  # Executables would get -fPIE, which a -fPIC header cannot serve.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_compile_options(${target} PRIVATE -fPIC)
  endif()
  if(NOT MER_NO_PCH AND NOT A_NO_PCH AND A_OWN_PCH)
    if(A_TEST_PCH AND A_UI_PCH)
      set(base ${MER_UI_TEST_PCH_HEADERS})
    elseif(A_TEST_PCH)
      set(base ${MER_TEST_PCH_HEADERS})
      if(NOT A_TEST_PROGRAM)
        set_property(TARGET ${target} PROPERTY MER_CHECK_PCH mer_test_pch)
      endif()
    elseif(A_UI_PCH)
      set(base ${MER_UI_PCH_HEADERS})
      set_property(TARGET ${target} PROPERTY MER_CHECK_PCH mer_ui_pch)
    else()
      set(base ${MER_PCH_HEADERS})
      set_property(TARGET ${target} PROPERTY MER_CHECK_PCH mer_pch)
    endif()
    target_precompile_headers(${target} PRIVATE ${base} ${A_OWN_PCH})
  elseif(NOT MER_NO_PCH AND NOT A_NO_PCH)
    if(A_TEST_PCH AND A_UI_PCH)
      target_precompile_headers(${target} REUSE_FROM mer_ui_test_pch)
    elseif(A_TEST_PCH AND A_TEST_PROGRAM)
      target_precompile_headers(${target} REUSE_FROM mer_test_program_pch)
    elseif(A_TEST_PCH)
      target_precompile_headers(${target} REUSE_FROM mer_test_pch)
    elseif(A_UI_PCH)
      target_precompile_headers(${target} REUSE_FROM mer_ui_pch)
    else()
      target_precompile_headers(${target} REUSE_FROM mer_pch)
    endif()
  endif()
  # For the header check, which runs once everything is read.
  set_property(GLOBAL APPEND PROPERTY MER_TARGETS ${target})
endfunction()


# The header check: a unity build and the precompiled header hide a header
# that does not include what it uses, so every header of a library of ours is
# compiled on its own, in a file that includes nothing else (or the chain of
# first includes below, which reads the same), with the include
# paths, definitions and precompiled header of the library that owns it (plus
# the libraries named in its MER_HEADER_CHECK_LIBS, for headers that serve only
# programs linking more). The files are (empty) objects of one object
# library per library, <target>_headers, so Ninja checks them in parallel with
# the rest and again only when a header they read changes; the target
# header_check builds them all. On with MER_CHECK_HEADERS (the default, except
# in the sanitized build, which would check the same thing again).
# mer_header_checks() runs once, at the end of the top folder.
function(mer_header_checks)
  if(NOT MER_CHECK_HEADERS)
    return()
  endif()
  add_custom_target(header_check ALL)
  get_property(targets GLOBAL PROPERTY MER_TARGETS)
  foreach(target ${targets})
    mer_check_headers(${target})
  endforeach()
endfunction()

# The header of ours, among `headers` (paths from the top folder), that
# `header` (one of them) includes on its very first line of code (no comment,
# `#pragma once` aside, and nothing else comes before): empty when there is
# none. `header` compiled on its own then reads all of that one first, just as
# when that one is compiled on its own.
function(mer_first_include out header headers)
  set(${out} "" PARENT_SCOPE)
  file(STRINGS ${CMAKE_SOURCE_DIR}/${header} lines REGEX "^[ \t]*([^/ \t]|/[^/])" LIMIT_COUNT 2)
  list(POP_FRONT lines line)
  if(line MATCHES "^[ \t]*#[ \t]*pragma[ \t]+once[ \t]*$")
    list(POP_FRONT lines line)
  endif()
  if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"[ \t]*(//.*)?$")
    return()
  endif()
  set(inc ${CMAKE_MATCH_1})
  cmake_path(GET header PARENT_PATH dir)
  # A quoted include looks beside the header first.
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${inc} OR NOT inc IN_LIST headers)
    return()
  endif()
  set(${out} ${inc} PARENT_SCOPE)
endfunction()

function(mer_check_headers target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(SHARED|STATIC|OBJECT)_LIBRARY$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(src_dir ${target} SOURCE_DIR)
  set(headers)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.h$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${src_dir})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${src} NORMALIZE ours)
    if(NOT ours)
      continue()
    endif()
    cmake_path(RELATIVE_PATH src BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE rel)
    list(APPEND headers ${rel})
  endforeach()
  # A header that another header of the same library includes first is
  # checked in that one's file: the file includes the chain of first includes
  # from the bottom up (a.h, then b.h whose first line includes a.h, then c.h
  # whose first line includes b.h), which the compiler reads exactly as c.h
  # alone, and each header's part exactly as that header alone, so a header
  # that leans on an include it does not make still fails. Every other header
  # has a file of its own.
  set(covered)
  foreach(h ${headers})
    mer_first_include(first_${h} ${h} "${headers}")
    if(first_${h})
      list(APPEND covered ${first_${h}})
    endif()
  endforeach()
  set(checks)
  set(checked)
  foreach(pass tops rest)
    foreach(h ${headers})
      if(h IN_LIST checked OR (pass STREQUAL "tops" AND h IN_LIST covered))
        continue()
      endif()
      set(chain ${h})
      set(at ${h})
      # The second pass is left only the headers of a circle of first
      # includes: each alone.
      while(pass STREQUAL "tops" AND first_${at} AND NOT first_${at} IN_LIST chain)
        set(at ${first_${at}})
        list(PREPEND chain ${at})
      endwhile()
      list(APPEND checked ${chain})
      set(content)
      foreach(c ${chain})
        string(APPEND content "#include \"${c}\"\n")
      endforeach()
      set(check ${CMAKE_BINARY_DIR}/header_check/${h}.cpp)
      # Rewritten only when its text changes, so Ninja does not redo it.
      file(CONFIGURE OUTPUT ${check} CONTENT "${content}" @ONLY)
      list(APPEND checks ${check})
    endforeach()
  endforeach()
  if(NOT checks)
    return()
  endif()
  set(name ${target}_headers)
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${checks})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  # Read, not compiled (tools/syntax-only.sh): the language's errors and
  # warnings are all there without code generation; ccache keeps the result.
  set(launcher ${CMAKE_SOURCE_DIR}/tools/syntax-only.sh ${CMAKE_CXX_COMPILER_LAUNCHER})
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
  # The owning library's own settings, and through it what it uses.
  get_target_property(extra ${target} MER_HEADER_CHECK_LIBS)
  if(NOT extra)
    set(extra)
  endif()
  target_link_libraries(${name} PRIVATE ${target} ${extra})
  target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  # With the shared precompiled header the owner uses: what it holds (the
  # standard library, Qt's core classes, JSON, the task type, the toolkit) is
  # in every file of ours anyway, and without it each file took ten times
  # longer. Never an owner's own header (OWN_PCH in mer_setup): it holds
  # headers of ours, and a header that forgot to include one of them would
  # pass.
  get_target_property(pch ${target} MER_CHECK_PCH)
  if(NOT pch)
    get_target_property(pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  endif()
  if(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  endif()
  add_dependencies(header_check ${name})
endfunction()

# Gathers the sources of one folder (and its subfolders, minus the excluded ones).
function(mer_sources out dir)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  # A "modules" folder holds modules loaded at first use (mer_module below).
  list(FILTER files EXCLUDE REGEX "^${dir}/(.*/)?modules/")
  foreach(ex ${A_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${ex}/")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# A module loaded at first use through rt::moduleFunction (runtime/modules.h):
# libmer_<name>.so in the module folder, built along with `owner` (the
# library that loads it), never linked to it.
# mer_module(<name> OWNER <target> SOURCES <file...> LIBS <lib...>)
function(mer_module name)
  cmake_parse_arguments(A "" "OWNER" "SOURCES;LIBS" ${ARGN})
  add_library(mer_${name} MODULE ${A_SOURCES})
  mer_setup(mer_${name})
  set_target_properties(mer_${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${MER_MODULE_DIR} UNITY_BUILD OFF)
  target_link_libraries(mer_${name} PRIVATE ${A_LIBS})
  add_dependencies(${A_OWNER} mer_${name})
  # The program, linked from the objects, needs them too.
  set_property(GLOBAL APPEND PROPERTY MER_MODULES mer_${name})
endfunction()

# mer_shared_library(<name> OBJECTS <object library...> [LIBS <lib...>]): the
# shared library <name> of the objects of the given object libraries, linked
# to the shared libraries of ours it uses (LIBS). The tests and the
# benchmarks link these. The object libraries name only object libraries and
# outside libraries as what they use, so the program can be linked from the
# same objects (macos/Runner) without loading ours as shared libraries, and
# nothing is compiled twice.
function(mer_shared_library name)
  cmake_parse_arguments(A "" "" "OBJECTS;LIBS" ${ARGN})
  add_library(${name} SHARED)
  # Object libraries linked directly put their objects into the library (those
  # they link only pass on their usage requirements).
  target_link_libraries(${name} PUBLIC ${A_OBJECTS} ${A_LIBS})
endfunction()

# mer_test_suites(<target> [ENVIRONMENT env]): one CTest test per GoogleTest
# suite of <target>, listed when CTest runs (cmake/MerSuitesAtTestTime.cmake).
function(mer_test_suites target)
  cmake_parse_arguments(A "" "ENVIRONMENT" "" ${ARGN})
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${file} CONTENT
"set(_exe [==[$<TARGET_FILE:${target}>]==])
set(_label [==[${target}]==])
set(_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_env [==[${A_ENVIRONMENT}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/MerSuitesAtTestTime.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
