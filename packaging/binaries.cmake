# zelto_binaries_in(FOLDER OUT): the programs and libraries under FOLDER (paths relative to it,
# sorted), told by their first bytes, ELF or PE ("MZ"), whatever their names.
function(zelto_binaries_in folder out)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${folder} ${folder}/*)
  list(SORT files)
  set(binaries "")
  foreach(f IN LISTS files)
    file(READ ${folder}/${f} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46" OR magic MATCHES "^4d5a")
      list(APPEND binaries ${f})
    endif()
  endforeach()
  set(${out} ${binaries} PARENT_SCOPE)
endfunction()
