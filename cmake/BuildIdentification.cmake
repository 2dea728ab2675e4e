# The build identification the library stores about the build that made it: the options of each
# tool chain, the operating system the build ran on, the moment of the build, the release version
# and the year of the notice line.
#
# The moment honours SOURCE_DATE_EPOCH (seconds since 1970, UTC), and paths inside the build and
# source trees are written relative to them, so that a build can be repeated with the same texts.
# Everything here is also usable in script mode (cmake -P) except zelto_write_build_identification.

# The moment of the build in UTC: date_var gets "YYYY-MM-DD hh:mm:ss", stamp_var the same moment as
# "YYYYMMDD.hhmm". One reading of the clock serves both, so they cannot straddle a minute.
function(zelto_build_moment date_var stamp_var)
  string(TIMESTAMP moment "%Y%m%d%H%M%S" UTC)
  string(SUBSTRING "${moment}" 0 4 year)
  string(SUBSTRING "${moment}" 4 2 month)
  string(SUBSTRING "${moment}" 6 2 day)
  string(SUBSTRING "${moment}" 8 2 hour)
  string(SUBSTRING "${moment}" 10 2 minute)
  string(SUBSTRING "${moment}" 12 2 second)
  set(${date_var} "${year}-${month}-${day} ${hour}:${minute}:${second}" PARENT_SCOPE)
  set(${stamp_var} "${year}${month}${day}.${hour}${minute}" PARENT_SCOPE)
endfunction()

# Joins option lists and strings into one line with single blanks, paths made relative.
function(_zelto_option_line out)
  list(JOIN ARGN " " line)
  string(REPLACE "${CMAKE_BINARY_DIR}/" "" line "${line}")
  string(REPLACE "${CMAKE_SOURCE_DIR}/" "" line "${line}")
  string(REGEX REPLACE "[ \t\r\n]+" " " line "${line}")
  string(STRIP "${line}" line)
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The options the sources of one language of a target are compiled with, in the order the build
# passes them: the language's flags and those of the build type, the options CMake makes of the
# target's settings (position-independent code, visibility), the target's own compile options,
# the language standard and warnings as errors.
function(zelto_compile_options out target lang)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(parts "${CMAKE_${lang}_FLAGS}")
  if(config)
    list(APPEND parts "${CMAKE_${lang}_FLAGS_${config}}")
  endif()
  get_target_property(pic ${target} POSITION_INDEPENDENT_CODE)
  if(pic)
    list(APPEND parts "${CMAKE_${lang}_COMPILE_OPTIONS_PIC}")
  endif()
  get_target_property(visibility ${target} ${lang}_VISIBILITY_PRESET)
  if(visibility AND CMAKE_${lang}_COMPILE_OPTIONS_VISIBILITY)
    list(APPEND parts "${CMAKE_${lang}_COMPILE_OPTIONS_VISIBILITY}${visibility}")
  endif()
  get_target_property(inlines ${target} VISIBILITY_INLINES_HIDDEN)
  if(inlines AND lang STREQUAL "CXX")
    list(APPEND parts "${CMAKE_CXX_COMPILE_OPTIONS_VISIBILITY_INLINES_HIDDEN}")
  endif()
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(options)
    list(APPEND parts ${options})
  endif()
  get_target_property(standard ${target} ${lang}_STANDARD)
  if(standard)
    get_target_property(extensions ${target} ${lang}_EXTENSIONS)
    if(extensions STREQUAL "extensions-NOTFOUND")
      set(extensions "${CMAKE_${lang}_EXTENSIONS_DEFAULT}")
    endif()
    if(extensions)
      list(APPEND parts "${CMAKE_${lang}${standard}_EXTENSION_COMPILE_OPTION}")
    else()
      list(APPEND parts "${CMAKE_${lang}${standard}_STANDARD_COMPILE_OPTION}")
    endif()
  endif()
  # Warnings as errors, where the build asks for them (the presets do), come last.
  get_target_property(warnings_as_errors ${target} COMPILE_WARNING_AS_ERROR)
  if(warnings_as_errors)
    list(APPEND parts "${CMAKE_${lang}_COMPILE_OPTIONS_WARNING_AS_ERROR}")
  endif()
  _zelto_option_line(line ${parts})
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# The options a shared library target is linked with: the linker flags and those of the build
# type, the target's own link options and the option that makes a shared library.
function(zelto_link_options out target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(parts "${CMAKE_SHARED_LINKER_FLAGS}")
  if(config)
    list(APPEND parts "${CMAKE_SHARED_LINKER_FLAGS_${config}}")
  endif()
  get_target_property(options ${target} LINK_OPTIONS)
  if(options)
    list(APPEND parts ${options})
  endif()
  list(APPEND parts "${CMAKE_SHARED_LIBRARY_CREATE_CXX_FLAGS}")
  _zelto_option_line(line ${parts})
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

# Writes the header of the identification texts from its template. The option texts need every
# compile and link setting of the build, so this runs at the end of the configuration (deferred
# to the top directory); compile_target is the target the library's sources are compiled in and
# link_target the shared library.
function(zelto_write_build_identification template header compile_target link_target)
  set(toolchain "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
  zelto_compile_options(cxx ${compile_target} CXX)
  set(ZELTO_BUILD_CXX_OPTIONS "${toolchain} (${cxx})")
  zelto_compile_options(c ${compile_target} C)
  set(ZELTO_BUILD_C_OPTIONS "${CMAKE_C_COMPILER_ID} ${CMAKE_C_COMPILER_VERSION} (${c})")
  # The C++ compiler drives the link.
  zelto_link_options(link ${link_target})
  set(ZELTO_BUILD_LINK_OPTIONS "${toolchain} (${link})")
  set(ZELTO_BUILD_OS "${CMAKE_HOST_SYSTEM_NAME} ${CMAKE_HOST_SYSTEM_VERSION}")
  zelto_build_moment(ZELTO_BUILD_DATE ZELTO_BUILD_STAMP)
  configure_file(${template} ${header} @ONLY)
endfunction()
