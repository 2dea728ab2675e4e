# The catalogue of steady-state calls (cases.cpp) and the driver that runs one of them N times
# (zelto_calls), shared by the benchmarks and the steady-state tests; included by both, made once.
if(NOT TARGET zelto_cases)
  add_library(zelto_cases STATIC ${CMAKE_CURRENT_LIST_DIR}/cases.cpp)
  target_include_directories(zelto_cases PUBLIC ${CMAKE_CURRENT_LIST_DIR}
                                         PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zelto_cases PUBLIC hostsim ${CMAKE_DL_LIBS})
  target_compile_definitions(zelto_cases PRIVATE ZELTO_SOLVER_PATH="$<TARGET_FILE:zelto_solver>")
  add_dependencies(zelto_cases zelto_solver)

  add_executable(zelto_calls ${CMAKE_CURRENT_LIST_DIR}/calls.cpp)
  target_link_libraries(zelto_calls PRIVATE zelto_cases)
endif()
