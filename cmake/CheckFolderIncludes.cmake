# cmake -DFOLDER=<source folder> [-DSTAMP=<file>] -P CheckFolderIncludes.cmake
# Fails, naming each one, when a source of the folder names a header by a path that climbs out of the folder:
# "../engine/x.h", found beside the including file, or "transfer/../engine/x.h", found through the folder's own
# link. A path with ".." that stays in the folder and names a file there is its own business. Touches STAMP when
# the folder is clean.
cmake_minimum_required(VERSION 3.25)

cmake_path(GET FOLDER PARENT_PATH root)

file(GLOB_RECURSE sources ${FOLDER}/*.h ${FOLDER}/*.hpp ${FOLDER}/*.c ${FOLDER}/*.cpp)
set(include_line "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "${include_line}")
  cmake_path(GET source PARENT_PATH here)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "${include_line}" line "${line}")
    set(quote "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    if(NOT path MATCHES "(^|/)\\.\\.(/|$)")
      continue()
    endif()
    cmake_path(APPEND here "${path}" OUTPUT_VARIABLE named)
    cmake_path(NORMAL_PATH named)
    cmake_path(IS_PREFIX FOLDER "${named}" NORMALIZE inside)
    # Only a quoted path is looked up beside the including file; any other one is found through a link.
    if(NOT quote STREQUAL "\"" OR NOT inside OR NOT EXISTS "${named}")
      cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${root} OUTPUT_VARIABLE shown)
      string(APPEND faults "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A header of another folder is named from its folder, \"<folder>/<name>.h\", never by a path "
                      "that climbs out of the including one:${faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
