# Checks that the study commands docs/zelto-host.md shows are the ones the study scripts run:
# the Slurm job file (scripts/study-slurm-job.sh, whole) and the GNU Parallel block of
# scripts/study-parallel.sh (between its "# >>> docs/zelto-host.md: parallel study" and "# <<<"
# lines), each the ```sh block between the docs' matching begin and end comments.
#
#   cmake -DSOURCE=DIR -P check-doc-blocks.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE)
  message(FATAL_ERROR "check-doc-blocks.cmake needs -DSOURCE=...")
endif()

file(READ ${SOURCE}/docs/zelto-host.md docs)

# The fenced block after the line holding BEGIN, up to the line holding END.
function(doc_block begin end out)
  string(FIND "${docs}" "${begin}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "docs/zelto-host.md has no \"${begin}\"")
  endif()
  string(SUBSTRING "${docs}" ${at} -1 rest)
  string(FIND "${rest}" "```sh\n" open)
  string(FIND "${rest}" "${end}" close)
  if(open EQUAL -1 OR close EQUAL -1 OR close LESS open)
    message(FATAL_ERROR "docs/zelto-host.md: no ```sh block between \"${begin}\" and \"${end}\"")
  endif()
  math(EXPR from "${open} + 6")
  math(EXPR length "${close} - ${from}")
  string(SUBSTRING "${rest}" ${from} ${length} block)
  string(REGEX REPLACE "```\n$" "" block "${block}")
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

set(failed FALSE)
doc_block("<!-- begin job file: scripts/study-slurm-job.sh -->" "<!-- end job file -->" shown)
file(READ ${SOURCE}/scripts/study-slurm-job.sh job)
if(NOT shown STREQUAL job)
  message(SEND_ERROR "docs/zelto-host.md's job file differs from scripts/study-slurm-job.sh:\n"
                     "--- docs\n${shown}--- script\n${job}")
  set(failed TRUE)
endif()

doc_block("<!-- begin parallel study" "<!-- end parallel study -->" shown)
file(READ ${SOURCE}/scripts/study-parallel.sh script)
string(REGEX MATCH "# >>> docs/zelto-host.md: parallel study\n(.*)# <<<\n" found "${script}")
if(NOT found)
  message(FATAL_ERROR "scripts/study-parallel.sh has no block marked for the docs")
endif()
if(NOT shown STREQUAL CMAKE_MATCH_1)
  message(SEND_ERROR "docs/zelto-host.md's GNU Parallel block differs from "
                     "scripts/study-parallel.sh's:\n--- docs\n${shown}--- script\n${CMAKE_MATCH_1}")
  set(failed TRUE)
endif()
if(NOT failed)
  message(STATUS "the docs' study commands are the scripts'")
endif()
