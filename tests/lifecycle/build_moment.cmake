# Run with SOURCE_DATE_EPOCH=1582648911: the build moment must be that instant in UTC.
include(${MODULE})
zelto_build_moment(date stamp)
if(NOT date STREQUAL "2020-02-25 16:41:51" OR NOT stamp STREQUAL "20200225.1641")
  message(FATAL_ERROR "build moment is '${date}' / '${stamp}'")
endif()
