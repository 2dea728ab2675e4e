# zelto_boost_headers: Boost's header-only libraries (Boost.Odeint for zelto-host's vehicle model),
# from Debian's libboost-dev. Link it to use them.
#
# A native build finds them in the compiler's own include path. A cross build must not search the
# build machine's /usr/include (its C library headers would shadow the target's), so the boost/
# folder alone is linked into a folder of the build tree, which the users see with -isystem.
set(ZELTO_BOOST_HEADERS_DIR /usr/include/boost CACHE PATH
    "Boost's header folder (the boost/ that holds version.hpp) for cross builds")

add_library(zelto_boost_headers INTERFACE)
if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS ${ZELTO_BOOST_HEADERS_DIR}/version.hpp)
    message(FATAL_ERROR "no Boost headers in ${ZELTO_BOOST_HEADERS_DIR} (install libboost-dev, "
                        "or set ZELTO_BOOST_HEADERS_DIR)")
  endif()
  set(zelto_boost_root ${CMAKE_BINARY_DIR}/boost-headers)
  file(MAKE_DIRECTORY ${zelto_boost_root})
  file(CREATE_LINK ${ZELTO_BOOST_HEADERS_DIR} ${zelto_boost_root}/boost SYMBOLIC)
  target_include_directories(zelto_boost_headers SYSTEM INTERFACE ${zelto_boost_root})
else()
  find_path(ZELTO_BOOST_INCLUDE_DIR boost/version.hpp)
  if(NOT ZELTO_BOOST_INCLUDE_DIR)
    message(FATAL_ERROR "no Boost headers found (install libboost-dev)")
  endif()
  target_include_directories(zelto_boost_headers SYSTEM INTERFACE ${ZELTO_BOOST_INCLUDE_DIR})
endif()
