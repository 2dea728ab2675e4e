# Runs one example through zelto-host and compares what it gives with the example's golden
# outputs.
#
#   cmake "-DHOST=[EMULATOR;]ZELTO_HOST" -DEXAMPLE=FOLDER [-DGOLDEN=FOLDER] -DWORK=FOLDER
#         [-DLIBRARY_UNDER=FOLDER] [-DCOMPARE_CSV=[EMULATOR;]PROGRAM] -P check-example.cmake
#
# EXAMPLE holds one deck and the files it names as inputs; GOLDEN (EXAMPLE/golden unless given)
# holds what the run gives: stdout.txt, with the library's path written as <LIB>, the run
# directory as <OUT> and the release as <VERSION>, and every file the run writes besides the
# inputs and its report page (report.html holds the wall time and the versions; the browser tests
# open it). In summary.json the run's record of the machine and the build is masked the same
# way: the library's path as <LIB>, the releases as <VERSION>, the wall time as "<WALL>". The deck runs in EXAMPLE with its outputs in WORK/out (WORK is made afresh); its
# standard error must hold only the closing line with the run's wall time. With
# LIBRARY_UNDER, the library zelto-host reports must lie in that folder. With COMPARE_CSV, the
# standard output or a CSV or JSON file that differs from its golden one still matches when
# `PROGRAM GOLDEN GOT` exits with 0 (tests/zelto-host/csv_compare.cpp: the same text, numbers
# within the last digits of a platform's maths).
#
# With the environment variable ZELTO_UPDATE_GOLDEN=1 the golden outputs are rewritten from the
# run instead (review the difference before committing it).
cmake_minimum_required(VERSION 3.25)

foreach(var HOST EXAMPLE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check-example.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT DEFINED GOLDEN)
  set(GOLDEN ${EXAMPLE}/golden)
endif()

file(GLOB decks ${EXAMPLE}/*.deck)
list(LENGTH decks n_decks)
if(NOT n_decks EQUAL 1)
  message(FATAL_ERROR "${EXAMPLE} holds ${n_decks} decks, not one")
endif()
get_filename_component(deck ${decks} NAME)

# The variables the library reads, so that its messages do not depend on the caller's.
foreach(name KLV_ZEDRA_NAME PQX_ZEDRA_SP_NATT PQX_ZEDRA_SP_DPIC PQX_ZEDRA_SP_DISC
             PQX_ZEDRA_SP_ITFC KLV_C2C)
  unset(ENV{${name}})
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(run_dir ${WORK}/out)
execute_process(COMMAND ${HOST} run ${deck} --out ${run_dir}
                WORKING_DIRECTORY ${EXAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

set(failures "")
if(NOT status STREQUAL "0")
  list(APPEND failures "zelto-host ended with ${status}")
endif()
# Every run ends with its wall time on standard error, which differs from run to run; nothing
# else may be there.
if(err MATCHES "(^|\n)zelto-host: wall time [^\n]* s\n$")
  string(REGEX REPLACE "(^|\n)zelto-host: wall time [^\n]* s\n$" "\\1" err "${err}")
else()
  list(APPEND failures "standard error does not end with the run's wall time")
endif()
if(NOT err STREQUAL "")
  list(APPEND failures "zelto-host wrote to standard error:\n${err}")
endif()

# The parts of what zelto-host shows that depend on the machine and the build.
function(replace_between var head tail by)
  string(FIND "${${var}}" "${head}" at)
  if(at EQUAL -1)
    return()
  endif()
  string(LENGTH "${head}" head_length)
  math(EXPR begin "${at} + ${head_length}")
  string(SUBSTRING "${${var}}" ${begin} -1 rest)
  string(FIND "${rest}" "${tail}" length)
  if(length EQUAL -1)
    return()
  endif()
  string(SUBSTRING "${${var}}" 0 ${begin} before)
  string(SUBSTRING "${rest}" ${length} -1 after)
  set(${var} "${before}${by}${after}" PARENT_SCOPE)
  set(${var}_between "" PARENT_SCOPE)
  string(SUBSTRING "${rest}" 0 ${length} between)
  set(${var}_between "${between}" PARENT_SCOPE)
endfunction()

set(shown "${out}")
replace_between(shown "zelto-host " "\n" "<VERSION>")
replace_between(shown "library:   " " (release " "<LIB>")
set(library "${shown_between}")
replace_between(shown " (release " ")\n" "<VERSION>")
string(REPLACE "${run_dir}" "<OUT>" shown "${shown}")
if(DEFINED LIBRARY_UNDER)
  # A Windows program names the folder its own way (Z:\tmp\... for /tmp/...).
  get_filename_component(under_name ${LIBRARY_UNDER} NAME)
  string(REPLACE "\\" "/" library_slashes "${library}")
  if(NOT library_slashes MATCHES "/${under_name}/")
    list(APPEND failures "the library run is ${library}, not one in ${LIBRARY_UNDER}")
  endif()
endif()

# The files of the run that are not the example's inputs.
file(GLOB inputs LIST_DIRECTORIES false RELATIVE ${EXAMPLE} ${EXAMPLE}/*)
set(produced "")
if(IS_DIRECTORY ${run_dir})
  file(GLOB_RECURSE produced LIST_DIRECTORIES false RELATIVE ${run_dir} ${run_dir}/*)
  if(inputs)
    list(REMOVE_ITEM produced ${inputs})
  endif()
endif()
list(REMOVE_ITEM produced report.html)
list(SORT produced)

# The file as the goldens hold it: summary.json with the machine's and the build's parts masked.
function(masked_copy file into)
  get_filename_component(name ${file} NAME)
  if(name STREQUAL "summary.json")
    file(READ ${run_dir}/${file} text)
    string(REGEX REPLACE "\"library_path\": \"[^\"]*\"" "\"library_path\": \"<LIB>\""
           text "${text}")
    string(REGEX REPLACE "(\"library\": \"[^\"]*release )[^\"]*\"" "\\1<VERSION>\""
           text "${text}")
    string(REGEX REPLACE "\"zelto_host_version\": \"[^\"]*\""
           "\"zelto_host_version\": \"<VERSION>\"" text "${text}")
    string(REGEX REPLACE "\"wall_time_s\": [0-9.e+-]+" "\"wall_time_s\": \"<WALL>\""
           text "${text}")
    file(WRITE ${into} "${text}")
  else()
    configure_file(${run_dir}/${file} ${into} COPYONLY)
  endif()
endfunction()

if("$ENV{ZELTO_UPDATE_GOLDEN}" STREQUAL "1")
  if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${EXAMPLE}: not rewriting the golden outputs:\n${text}")
  endif()
  file(REMOVE_RECURSE ${GOLDEN})
  file(MAKE_DIRECTORY ${GOLDEN})
  file(WRITE ${GOLDEN}/stdout.txt "${shown}")
  foreach(f IN LISTS produced)
    masked_copy(${f} ${GOLDEN}/${f})
  endforeach()
  message(STATUS "golden outputs of ${EXAMPLE} rewritten")
  return()
endif()

if(NOT EXISTS ${GOLDEN}/stdout.txt)
  message(FATAL_ERROR "no golden outputs in ${GOLDEN} yet: run with ZELTO_UPDATE_GOLDEN=1 and "
                      "review them")
endif()
file(READ ${GOLDEN}/stdout.txt expected_out)
if(NOT shown STREQUAL expected_out)
  file(WRITE ${WORK}/stdout.txt "${shown}")
  set(differs 1)
  if(COMPARE_CSV)
    execute_process(COMMAND ${COMPARE_CSV} ${GOLDEN}/stdout.txt ${WORK}/stdout.txt
                    RESULT_VARIABLE differs)
  endif()
  if(NOT differs EQUAL 0)
    execute_process(COMMAND diff -u ${GOLDEN}/stdout.txt ${WORK}/stdout.txt OUTPUT_VARIABLE diff)
    list(APPEND failures "standard output differs from ${GOLDEN}/stdout.txt:\n${diff}")
  endif()
endif()

file(GLOB_RECURSE expected LIST_DIRECTORIES false RELATIVE ${GOLDEN} ${GOLDEN}/*)
list(REMOVE_ITEM expected stdout.txt)
list(SORT expected)
if(NOT produced STREQUAL expected)
  list(JOIN produced ", " p)
  list(JOIN expected ", " e)
  list(APPEND failures "the run wrote '${p}', the golden outputs are '${e}'")
endif()
foreach(f IN LISTS expected)
  if(f IN_LIST produced)
    set(got ${WORK}/masked/${f})
    masked_copy(${f} ${got})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${got} ${GOLDEN}/${f}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0 AND COMPARE_CSV AND f MATCHES "\\.(csv|json)$")
      execute_process(COMMAND ${COMPARE_CSV} ${GOLDEN}/${f} ${got}
                      RESULT_VARIABLE differs)
    endif()
    if(NOT differs EQUAL 0)
      execute_process(COMMAND diff -u ${GOLDEN}/${f} ${got} OUTPUT_VARIABLE diff)
      string(SUBSTRING "${diff}" 0 4000 diff)
      list(APPEND failures "${f} differs from the golden one:\n${diff}")
    endif()
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${EXAMPLE}:\n${text}")
endif()
file(REMOVE_RECURSE ${WORK})
list(LENGTH produced n)
message(STATUS "${EXAMPLE}: standard output and ${n} files as golden")
