# zelto_host_pages: the report pages (results/page_*.cpp), a library of its own that reads what a
# run or study folder holds and writes one self-contained HTML page. It needs nothing of the
# rest of zelto-host: the built-in car's defaults (for the rear view of a run that does not
# record its car) and Boost's JSON reader.
set(zelto_host_pages_sources
  # what a run folder holds, read
  page_data.cpp page_lines.cpp page_csv.cpp page_summary.cpp page_traces.cpp summary_reader.cpp
  # the pieces of every page
  page_html.cpp page_svg.cpp
  # the parts of a run's page, and the pages
  page_verdict.cpp page_tables.cpp page_charts.cpp page_rear_view.cpp page_study.cpp
  page_report.cpp)
list(TRANSFORM zelto_host_pages_sources PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(zelto_host_pages STATIC ${zelto_host_pages_sources})
target_include_directories(zelto_host_pages PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(zelto_host_pages PRIVATE zelto_vehicle zelto_boost_headers)
