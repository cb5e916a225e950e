# The Windows build: Zentor_FwUpdate.exe and Halvet.exe with their resources, and the tests that
# run under Wine (scripts/test-windows.sh). Included by the top-level CMakeLists.txt when WIN32.
enable_language(RC)

# Both programs copy onto a PC alone: the C and C++ runtimes and winpthreads go into the file. The
# deliverables are stripped (-s); the tests keep their symbols.
set(ZENTOR_STATIC_LINK -static -static-libgcc -static-libstdc++)

# The resource scripts name their files (manifests, icon) relative to resources/.
set(ZENTOR_RC_INCLUDE ${CMAKE_SOURCE_DIR}/resources)

target_sources(Zentor_FwUpdate PRIVATE ${ZENTOR_VERSION_RC} resources/zentor_fwupdate_win.rc)
target_link_options(Zentor_FwUpdate PRIVATE ${ZENTOR_STATIC_LINK} -mconsole -s)
target_include_directories(Zentor_FwUpdate PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZENTOR_RC_INCLUDE}>)
set_property(SOURCE resources/zentor_fwupdate_win.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_SOURCE_DIR}/resources/zentor_fwupdate.manifest ${CMAKE_SOURCE_DIR}/resources/zentor.ico)

# No console: the launcher is started by scripts and services and shows nothing of its own.
target_sources(Halvet PRIVATE resources/halvet_win.rc)
target_link_options(Halvet PRIVATE ${ZENTOR_STATIC_LINK} -mwindows -s)
target_include_directories(Halvet PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZENTOR_RC_INCLUDE}>)
set_property(SOURCE resources/halvet_win.rc APPEND PROPERTY OBJECT_DEPENDS
             ${CMAKE_SOURCE_DIR}/resources/halvet.manifest ${CMAKE_SOURCE_DIR}/resources/zentor.ico)

# GoogleTest from the sources Debian ships, built with the same compiler.
option(ZENTOR_WINDOWS_TESTS "Build the tests that run under Wine" ON)
set(ZENTOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(ZENTOR_WINDOWS_TESTS AND EXISTS ${ZENTOR_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZENTOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/windows)
endif()
