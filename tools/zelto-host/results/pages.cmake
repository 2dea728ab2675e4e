# zelto_host_pages: the report pages (results/page_*.cpp), a library of its own that reads what a
# run or study folder holds and writes one self-contained HTML page. It needs nothing of the
# rest of zelto-host: the built-in car's defaults (for the rear view of a run that does not
# record its car) and Boost's JSON reader.
add_library(zelto_host_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/page_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_lines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_traces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/summary_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_html.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_svg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_verdict.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_charts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_rear_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_study.cpp
  ${CMAKE_CURRENT_LIST_DIR}/page_report.cpp)
target_include_directories(zelto_host_pages PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zelto_host_pages PRIVATE zelto_vehicle zelto_boost_headers)
