# Folders are the layers. Each library exports an include root of its own that holds one entry, a link to its
# folder, so that "<folder>/<name>.h" resolves only in targets that link the library: a lower layer that names
# a header of a higher one does not build. A quoted include is looked up beside the including file before any include
# root, and a path may leave a folder through its link: every build first checks that no source of the folder names
# a header by a path that climbs out of it (CheckFolderIncludes.cmake).
set(ZEL_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/CheckFolderIncludes.cmake)

function(zel_export_folder target folder)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
  file(MAKE_DIRECTORY ${root})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.hpp
       ${CMAKE_SOURCE_DIR}/${folder}/*.c ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/includes_checked.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${CMAKE_SOURCE_DIR}/${folder} -DSTAMP=${stamp} -P ${ZEL_INCLUDE_CHECK}
    DEPENDS ${sources} ${ZEL_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${folder}/"
    VERBATIM)
  add_custom_target(zel_includes_${folder} ALL DEPENDS ${stamp})
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    add_dependencies(${target} zel_includes_${folder})
  endif()
endfunction()
