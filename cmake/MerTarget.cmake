# Shared settings for every target of ours: warnings, the precompiled header.
set(MER_PCH_HEADERS
  <vector> <string> <memory> <functional> <optional> <map> <unordered_map> <algorithm>
  <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QObject>
  <nlohmann/json.hpp> <qcoro/qcorotask.h>)

function(mer_setup target)
  cmake_parse_arguments(A "NO_PCH" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(NOT MER_NO_PCH AND NOT A_NO_PCH)
    target_precompile_headers(${target} PRIVATE ${MER_PCH_HEADERS})
  endif()
endfunction()

# Gathers the sources of one folder (and its subfolders, minus the excluded ones).
function(mer_sources out dir)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  foreach(ex ${A_EXCLUDE})
    list(FILTER files EXCLUDE REGEX "^${ex}/")
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()
