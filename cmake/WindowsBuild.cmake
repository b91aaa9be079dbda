# The cross build takes Boost's header-only parts, CLI11 and nlohmann-json
# from the host's Debian packages. Only their folders go on the include
# path, through links in the build tree: the whole /usr/include would bring
# glibc's headers in. GoogleTest is built from Debian's sources.
set(TANDREL_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(folder boost CLI nlohmann)
  if(NOT EXISTS ${TANDREL_HOST_HEADERS}/${folder})
    file(MAKE_DIRECTORY ${TANDREL_HOST_HEADERS})
    file(CREATE_LINK /usr/include/${folder} ${TANDREL_HOST_HEADERS}/${folder} SYMBOLIC)
  endif()
endforeach()

set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${TANDREL_HOST_HEADERS})
# Our own CLI11 and nlohmann_json packages: the host's name /usr/include.
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_CURRENT_LIST_DIR}/windows ${TANDREL_HOST_HEADERS})

set(TANDREL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built by the cross compiler")
if(TANDREL_BUILD_TESTS AND NOT TARGET GTest::gtest)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TANDREL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# The DLL beside the programs, where Windows (and Wine) looks for it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# The suites are listed when ctest runs them, under Wine, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
