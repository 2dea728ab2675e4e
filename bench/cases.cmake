# The catalogue of steady-state calls (cases.cpp), the floors of its request and variable cases
# (floors.cpp, a shared library of their own), the host that costs nothing (nullhost.cpp) and the
# driver that runs one case N times (calls.cpp), shared by the benchmarks and the steady-state
# tests; included by both, made once.
#
# A process binds one set of host services, so each host has its own programs: zelto_calls and
# the catalogue zelto_cases answer through hostsim, zelto_calls_null and zelto_cases_null through
# the host that costs nothing. The library and the floors bind to whichever host the program
# brought, at load.
if(NOT TARGET zelto_cases)
  add_library(zelto_nullhost SHARED ${CMAKE_CURRENT_LIST_DIR}/nullhost.cpp)
  target_include_directories(zelto_nullhost PUBLIC ${CMAKE_CURRENT_LIST_DIR})

  # Built as the library is: host services left undefined, the C++ runtime linked in and hidden.
  add_library(zelto_floors SHARED ${CMAKE_CURRENT_LIST_DIR}/floors.cpp)
  target_include_directories(zelto_floors PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_options(zelto_floors PRIVATE -Wl,--exclude-libs,ALL -static-libstdc++ -static-libgcc)

  function(zelto_add_cases target model host)
    add_library(${target} STATIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cases.cpp
                                 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${model})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
                                         PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${host} ${CMAKE_DL_LIBS})
    target_compile_definitions(${target} PRIVATE
      ZELTO_SOLVER_PATH="$<TARGET_FILE:zelto_solver>"
      ZELTO_FLOORS_PATH="$<TARGET_FILE:zelto_floors>")
    add_dependencies(${target} zelto_solver zelto_floors)
  endfunction()
  zelto_add_cases(zelto_cases model_hostsim.cpp hostsim)
  zelto_add_cases(zelto_cases_null model_null.cpp zelto_nullhost)

  add_executable(zelto_calls ${CMAKE_CURRENT_LIST_DIR}/calls.cpp)
  target_link_libraries(zelto_calls PRIVATE zelto_cases)
  add_executable(zelto_calls_null ${CMAKE_CURRENT_LIST_DIR}/calls.cpp)
  target_link_libraries(zelto_calls_null PRIVATE zelto_cases_null)
endif()
