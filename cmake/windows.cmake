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

# The Windows PC under Wine (docs/windows.md): test builds of both programs whose clock runs in the
# simulated PC's time, under the deliverables' names, and the simulated PC's programs as .exe files,
# all in bin/winepc, apart from the deliverables. Neither program's source differs: the build links
# the scaled clock instead of the real one (ZENTOR_SCALED_CLOCK).
set(ZENTOR_WINE_PC_BIN ${CMAKE_BINARY_DIR}/bin/winepc)
foreach(program Zentor_FwUpdate Halvet)
  get_target_property(sources ${program} SOURCES)
  get_target_property(links ${program} LINK_LIBRARIES)
  get_target_property(options ${program} LINK_OPTIONS)
  add_executable(${program}_scaled ${sources})
  target_link_libraries(${program}_scaled PRIVATE ${links})
  target_link_options(${program}_scaled PRIVATE ${options})
  target_include_directories(${program}_scaled PRIVATE $<$<COMPILE_LANGUAGE:RC>:${ZENTOR_RC_INCLUDE}>)
  set_target_properties(${program}_scaled PROPERTIES OUTPUT_NAME ${program} ZENTOR_SCALED_CLOCK ON
                                                      RUNTIME_OUTPUT_DIRECTORY ${ZENTOR_WINE_PC_BIN})
endforeach()
add_subdirectory(sim)

# GoogleTest from the sources Debian ships, built with the same compiler.
option(ZENTOR_WINDOWS_TESTS "Build the tests that run under Wine" ON)
set(ZENTOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(ZENTOR_WINDOWS_TESTS AND EXISTS ${ZENTOR_GTEST_SOURCE}/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZENTOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_subdirectory(tests/windows)
endif()
