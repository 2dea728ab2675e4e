# Checks that the study tables docs/zelto-host.md shows are what zelto-host prints today: each
# study below is run with `zelto-host batch` and the table it shows must be the docs' block
# between "<!-- study table: NAME -->" and "<!-- end study table -->" (the command, then the
# table). With the environment variable ZELTO_UPDATE_DOCS=1 the blocks are rewritten from the
# runs instead (review the difference before committing it).
#
#   cmake "-DHOST=[EMULATOR;]ZELTO_HOST" -DSOURCE=DIR -DWORK=DIR -P check-study-tables.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var HOST SOURCE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-study-tables.cmake needs -D${var}=...")
  endif()
endforeach()

# The studies: a name, then the arguments after the deck.
set(deck examples/fishhook-protocol-tall/fishhook-protocol-tall.deck)
set(studies cg_height grid)
set(cg_height_args --vary cg_height=0.6,0.65,0.7,0.75,0.8,0.9 -j 3)
set(grid_args --vary cg_height=0.6,0.7,0.8,0.9 --vary front_roll_stiffness=40000,80000 -j 4)

set(docs_file ${SOURCE}/docs/zelto-host.md)
file(READ ${docs_file} docs)
set(failed FALSE)
foreach(name IN LISTS studies)
  file(REMOVE_RECURSE ${WORK}/${name})
  execute_process(COMMAND ${HOST} batch ${deck} ${${name}_args} --out ${WORK}/${name}
                  WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE out ERROR_QUIET)
  # The table: the lines between batch's first line and "batch summary: ...".
  string(REGEX MATCH "\n([^\n]*state[^\n]*\n.*)batch summary: " found "${out}")
  if(NOT found)
    message(FATAL_ERROR "zelto-host batch ${deck} ${${name}_args} showed no table:\n${out}")
  endif()
  set(table "${CMAKE_MATCH_1}")
  list(JOIN ${name}_args " " args)
  string(REPLACE " --vary" " \\\n    --vary" command "zelto-host batch ${deck} ${args}")
  set(block "```sh\n${command}\n```\n\n```\n${table}```\n")

  set(begin "<!-- study table: ${name} -->\n")
  set(end "<!-- end study table -->")
  string(FIND "${docs}" "${begin}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "docs/zelto-host.md has no \"${begin}\"")
    set(failed TRUE)
    continue()
  endif()
  string(LENGTH "${begin}" begin_length)
  math(EXPR from "${at} + ${begin_length}")
  string(SUBSTRING "${docs}" ${from} -1 rest)
  string(FIND "${rest}" "${end}" length)
  string(SUBSTRING "${rest}" 0 ${length} shown)
  if("$ENV{ZELTO_UPDATE_DOCS}" STREQUAL "1")
    string(SUBSTRING "${docs}" 0 ${from} before)
    string(SUBSTRING "${rest}" ${length} -1 after)
    set(docs "${before}${block}${after}")
  elseif(NOT shown STREQUAL block)
    message(SEND_ERROR "docs/zelto-host.md's study table ${name} is not what zelto-host shows "
                       "today (ZELTO_UPDATE_DOCS=1 rewrites it):\n--- docs\n${shown}--- today\n"
                       "${block}")
    set(failed TRUE)
  endif()
endforeach()
if("$ENV{ZELTO_UPDATE_DOCS}" STREQUAL "1")
  file(WRITE ${docs_file} "${docs}")
  message(STATUS "docs/zelto-host.md's study tables rewritten")
elseif(NOT failed)
  message(STATUS "the docs' study tables are what zelto-host shows")
endif()
file(REMOVE_RECURSE ${WORK})
