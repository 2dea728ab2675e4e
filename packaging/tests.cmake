# Tests of the package as shipped (ctest --preset release or windows-release, after cpack): each
# unpacks the package into a fresh temporary folder. The examples run with the package's own
# zelto-host and library (under Wine for Windows) and are compared with the golden outputs of the
# source tree's examples/.
set(check ${CMAKE_CURRENT_SOURCE_DIR}/check-package.cmake)
set(common -DPACKAGE=${ZELTO_PACKAGE_FILE} -DOBJDUMP=${CMAKE_OBJDUMP})
if(WIN32)
  set(library ${ZELTO_PACKAGE_LIBRARY})
  set(binaries bin/WyUtility.dll bin/nelFDM.dll bin/zelto-host.exe bin/zelto_solver.dll)
else()
  set(library ${ZELTO_PACKAGE_LIBRARY})
  set(binaries ${ZELTO_PACKAGE_HOST} ${ZELTO_PACKAGE_HOSTSIM} ${ZELTO_PACKAGE_LIBRARY})
endif()

add_test(NAME Package.Contents
  COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=contents "-DBINARIES=${binaries}"
          -DDEBUG_ARCHIVE=${ZELTO_PACKAGE_DIR}/${ZELTO_PACKAGE_DEBUG_ARCHIVE} -P ${check})

if(WIN32)
  set(pe_tables ${PROJECT_SOURCE_DIR}/tests/dispatch/pe_tables_test.cmake)
  foreach(table IN ITEMS exports imports)
    add_test(NAME Package.${table}
      COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=${table} -DLIBRARY=${library}
              -DPE_TABLES=${pe_tables} -DEXPORTS_FILE=${ZELTO_EXPORTS_FILE}
              "-DFORWARDERS=${ZELTO_FORWARDED_EXPORTS}"
              "-DHOST_DEFS=${PROJECT_SOURCE_DIR}/src/host/WyUtility.def;${PROJECT_SOURCE_DIR}/src/host/nelFDM.def"
              -P ${check})
  endforeach()
else()
  add_test(NAME Package.exports
    COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=exports -DLIBRARY=${library} -DNM=${CMAKE_NM}
            -DEXPORTS_FILE=${ZELTO_EXPORTS_FILE} -P ${check})
endif()

add_test(NAME Package.Version
  COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=version "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
          -DHOST=${ZELTO_PACKAGE_HOST} -DVERSION=${ZELTO_RELEASE_VERSION}
          -DCHANGELOG=${CMAKE_INSTALL_DOCDIR}/CHANGELOG.md -P ${check})

# CSV files match to a tolerance for the last digits of each platform's maths library, as in the
# suite's own example tests (the goldens were made on Linux).
set(compare_csv "-DCOMPARE_CSV=")
if(TARGET zelto_csv_compare)
  set(compare_csv "-DCOMPARE_CSV=${CMAKE_CROSSCOMPILING_EMULATOR};$<TARGET_FILE:zelto_csv_compare>")
endif()
file(GLOB example_decks CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*/*.deck)
foreach(deck IN LISTS example_decks)
  get_filename_component(folder ${deck} DIRECTORY)
  get_filename_component(name ${folder} NAME)
  add_test(NAME Package.Example.${name}
    COMMAND ${CMAKE_COMMAND} ${common} -DCHECK=example "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
            -DHOST=${ZELTO_PACKAGE_HOST} -DEXAMPLE=${CMAKE_INSTALL_DOCDIR}/examples/${name}
            -DGOLDEN=${folder}/golden -DCHECK_EXAMPLE=${PROJECT_SOURCE_DIR}/cmake/check-example.cmake
            "${compare_csv}" -P ${check})
endforeach()
