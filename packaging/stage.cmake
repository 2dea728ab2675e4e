# Run by cpack once the files of the package are installed in its staging folder, before the
# archive is made: every program and library is stripped, its debug information going into a
# .debug file of the same relative path in an archive beside the package; INSTALL.txt and a
# SHA256SUMS file of every file are added at the top.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/binaries.cmake)

set(top ${CPACK_TEMPORARY_DIRECTORY})
if(NOT IS_DIRECTORY ${top})
  message(FATAL_ERROR "no staging folder ${top}")
endif()

zelto_binaries_in(${top} binaries)
if(NOT binaries)
  message(FATAL_ERROR "no program or library in ${top}")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${rc}): ${err}")
  endif()
endfunction()

# The debug files: the archive unpacks into a folder named as the package's, so unpacked in the
# same place it puts each .debug file beside its program, where the debug link finds it.
string(REGEX REPLACE "\\.(tar\\.gz|zip)$" "" debug_name ${CPACK_ZELTO_DEBUG_ARCHIVE})
set(debug_root ${CPACK_TEMPORARY_DIRECTORY}-debug-staging)
set(debug_top ${debug_root}/${CPACK_PACKAGE_FILE_NAME})
file(REMOVE_RECURSE ${debug_root})
foreach(f IN LISTS binaries)
  get_filename_component(dir ${f} DIRECTORY)
  file(MAKE_DIRECTORY ${debug_top}/${dir})
  run(${CPACK_ZELTO_OBJCOPY} --only-keep-debug ${top}/${f} ${debug_top}/${f}.debug)
  run(${CPACK_ZELTO_OBJCOPY} --strip-debug --strip-unneeded
      --add-gnu-debuglink=${debug_top}/${f}.debug ${top}/${f})
endforeach()
if(CPACK_ZELTO_DEBUG_ARCHIVE MATCHES "\\.zip$")
  set(format zip)
else()
  set(format gnutar)
endif()
file(MAKE_DIRECTORY ${CPACK_PACKAGE_DIRECTORY})
set(debug_archive ${CPACK_PACKAGE_DIRECTORY}/${CPACK_ZELTO_DEBUG_ARCHIVE})
file(REMOVE ${debug_archive})
if(format STREQUAL "zip")
  run(${CMAKE_COMMAND} -E chdir ${debug_root}
      ${CMAKE_COMMAND} -E tar cf ${debug_archive} --format=zip ${CPACK_PACKAGE_FILE_NAME})
else()
  run(${CMAKE_COMMAND} -E chdir ${debug_root}
      ${CMAKE_COMMAND} -E tar czf ${debug_archive} --format=gnutar ${CPACK_PACKAGE_FILE_NAME})
endif()
file(SHA256 ${debug_archive} debug_sum)
get_filename_component(debug_file ${debug_archive} NAME)
file(WRITE ${debug_archive}.sha256 "${debug_sum}  ${debug_file}\n")

file(COPY_FILE ${CPACK_ZELTO_INSTALL_TEXT} ${top}/INSTALL.txt)

# SHA256SUMS, as sha256sum writes it, of every file but itself.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${top} ${top}/*)
list(REMOVE_ITEM files SHA256SUMS)
list(SORT files)
set(sums "")
foreach(f IN LISTS files)
  file(SHA256 ${top}/${f} sum)
  string(APPEND sums "${sum}  ${f}\n")
endforeach()
file(WRITE ${top}/SHA256SUMS "${sums}")
list(LENGTH binaries n_binaries)
list(LENGTH files n_files)
message(STATUS "${n_files} files, ${n_binaries} stripped (debug information in ${debug_archive})")
