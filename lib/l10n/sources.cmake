# The text table: tools/gen_l10n.py turns lib/l10n/texts/*.json into the
# members of AppLocalizations and the table's data. It runs again whenever a
# text file, the pending list or the generator changes; a new text file makes
# CMake glob again. The generator rewrites a file only when its content
# changes, so new wording recompiles the data file alone (Ninja restats the
# outputs of custom commands).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

file(GLOB MER_L10N_TEXTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/texts/*.json)
list(SORT MER_L10N_TEXTS)
# Keys whose translations are pending, one a line; the file exists only while
# some are (a test fails as long as any key lacks a language).
set(MER_L10N_PENDING ${CMAKE_CURRENT_LIST_DIR}/pending.txt)
set(MER_L10N_PENDING_DEP)
if(EXISTS ${MER_L10N_PENDING})
  set(MER_L10N_PENDING_DEP ${MER_L10N_PENDING})
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/texts)
set(MER_L10N_GENERATOR ${CMAKE_SOURCE_DIR}/tools/gen_l10n.py)
set(MER_L10N_OUT ${CMAKE_CURRENT_BINARY_DIR}/generated/l10n)
# The list of text files, rewritten only when it changes, so that removing or
# renaming a text file also regenerates the table.
string(REPLACE ";" "\n" MER_L10N_LIST "${MER_L10N_TEXTS}")
file(CONFIGURE OUTPUT ${MER_L10N_OUT}/texts.list CONTENT "${MER_L10N_LIST}\n" @ONLY)
# The product's public web site (a host, no scheme): the texts' {site} and the
# addresses the car-ways page copies.
set(MER_WEB_SITE "mervane.app" CACHE STRING "The product's public web site, a host without a scheme")
file(CONFIGURE OUTPUT ${MER_L10N_OUT}/web_site.h
  CONTENT "#pragma once\n// The product's public web site (the build setting MER_WEB_SITE).\n#define MER_WEB_SITE \"@MER_WEB_SITE@\"\n" @ONLY)
set(MER_L10N_OUTPUTS
  ${MER_L10N_OUT}/app_localizations_members.inc
  ${MER_L10N_OUT}/app_localizations_data.cpp)

add_custom_command(
  OUTPUT ${MER_L10N_OUTPUTS}
  COMMAND ${Python3_EXECUTABLE} ${MER_L10N_GENERATOR}
          --texts ${CMAKE_CURRENT_LIST_DIR}/texts
          --pending ${MER_L10N_PENDING}
          --out ${MER_L10N_OUT}
          --site ${MER_WEB_SITE}
  DEPENDS ${MER_L10N_TEXTS} ${MER_L10N_OUT}/texts.list ${MER_L10N_PENDING_DEP} ${MER_L10N_GENERATOR}
  COMMENT "Generating the text table from ${CMAKE_CURRENT_LIST_DIR}/texts"
  VERBATIM)

# The data file is large and changes with every wording: keep it out of the
# unity batches so a text change recompiles it alone.
set_source_files_properties(${MER_L10N_OUT}/app_localizations_data.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
list(APPEND APP_GENERATED ${MER_L10N_OUTPUTS})
