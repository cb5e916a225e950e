# The version description of Zentor_FwUpdate: the one place its version strings are written down.
# The build turns it into the program's version information: on Linux a block in the program file's
# own ELF section ".versioninfo", for the Windows build the resource script Zentor_FwUpdate.rc
# (a VERSIONINFO statement), both in ${CMAKE_BINARY_DIR}/resources.

# The firmware package this build of the updater is made for (its config.ini "VersionName").
set(ZENTOR_PACKAGE_VERSION 2.1.0)
# One translation: U.S. English, Unicode; the string table is named after it ("040904b0").
set(ZENTOR_VERSION_LANGUAGE 0x0409)
set(ZENTOR_VERSION_CODEPAGE 0x04B0)
set(ZENTOR_VERSION_DESCRIPTION "Orvana Thunderbolt 3 Dock Varo_Vantra Dock Firmware update tool")
set(ZENTOR_VERSION_INTERNAL_NAME "Zentor FW update tool")

# The tool version is the build date, taken from the last commit (in the committer's own time zone)
# so that every build of one commit carries the same version; a tree without git gets a fixed date.
set(ZENTOR_BUILD_DATE "2020.01.01")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} log -1 --format=%cd --date=format:%Y.%m.%d
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE commit_date RESULT_VARIABLE git_result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_result EQUAL 0 AND commit_date MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
    set(ZENTOR_BUILD_DATE "${commit_date}")
  endif()
  # A new commit configures again, so that the version follows it.
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE git_dir RESULT_VARIABLE git_result
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_result EQUAL 0 AND EXISTS "${git_dir}/logs/HEAD")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
  endif()
endif()
# Numbers without leading zeros: the strings must read as the same numbers as the fixed part.
string(REPLACE "." ";" date_parts "${ZENTOR_BUILD_DATE}")
set(file_version "")
foreach(part IN LISTS date_parts)
  string(REGEX REPLACE "^0+([0-9])" "\\1" part "${part}")
  string(APPEND file_version "${part}.")
endforeach()
set(ZENTOR_FILE_VERSION "${file_version}0")
set(ZENTOR_PRODUCT_VERSION "${ZENTOR_PACKAGE_VERSION}.0")

# The string table, in the order the block and the script hold it.
set(ZENTOR_VERSION_STRINGS
  "CompanyName=Tarvix"
  "FileDescription=${ZENTOR_VERSION_DESCRIPTION}"
  "FileVersion=${ZENTOR_FILE_VERSION}"
  "InternalName=${ZENTOR_VERSION_INTERNAL_NAME}"
  "OriginalFilename=${ZENTOR_VERSION_INTERNAL_NAME}"
  "ProductName=${ZENTOR_VERSION_DESCRIPTION}"
  "ProductVersion=${ZENTOR_PRODUCT_VERSION}")
message(STATUS "Zentor_FwUpdate version information: FileVersion ${ZENTOR_FILE_VERSION}, "
               "ProductVersion ${ZENTOR_PRODUCT_VERSION}")

# The writers of the block and the script (also linked by the tests), and the build tool over them.
add_library(zentor_version_writer STATIC resources/version_block_writer.cpp resources/version_rc_writer.cpp)
target_link_libraries(zentor_version_writer PUBLIC zentor_platform)
zentor_expose(zentor_version_writer PUBLIC resources/version_block_writer.h resources/version_rc_writer.h)
if(CMAKE_CROSSCOMPILING)
  # A cross build cannot run what it builds: the tool comes from a build for the build machine
  # (scripts/build-windows.sh makes one).
  set(ZENTOR_HOST_MAKE_VERSION_INFO "" CACHE FILEPATH "make-version-info built for the build machine")
  if(NOT EXISTS "${ZENTOR_HOST_MAKE_VERSION_INFO}")
    message(FATAL_ERROR "A cross build needs -DZENTOR_HOST_MAKE_VERSION_INFO=<make-version-info of a host build>")
  endif()
  add_executable(make-version-info IMPORTED)
  set_target_properties(make-version-info PROPERTIES IMPORTED_LOCATION ${ZENTOR_HOST_MAKE_VERSION_INFO})
  set(make_version_info_depends ${ZENTOR_HOST_MAKE_VERSION_INFO})
else()
  add_executable(make-version-info resources/make_version_info.cpp)
  target_link_libraries(make-version-info PRIVATE zentor_version_writer)
  set_target_properties(make-version-info PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/resources)
  set(make_version_info_depends make-version-info)
endif()

set(ZENTOR_VERSION_BLOCK ${CMAKE_BINARY_DIR}/resources/version.bin)
set(ZENTOR_VERSION_RC ${CMAKE_BINARY_DIR}/resources/Zentor_FwUpdate.rc)
add_custom_command(
  OUTPUT ${ZENTOR_VERSION_BLOCK} ${ZENTOR_VERSION_RC}
  COMMAND make-version-info ${ZENTOR_VERSION_BLOCK} ${ZENTOR_VERSION_RC}
          ${ZENTOR_VERSION_LANGUAGE} ${ZENTOR_VERSION_CODEPAGE} ${ZENTOR_VERSION_STRINGS}
  DEPENDS ${make_version_info_depends}
  COMMENT "Writing the version information ${ZENTOR_FILE_VERSION} / ${ZENTOR_PRODUCT_VERSION}"
  VERBATIM)
add_custom_target(zentor_version_info DEPENDS ${ZENTOR_VERSION_BLOCK} ${ZENTOR_VERSION_RC})

# Linux: the block goes into the linked program as a section that is not loaded; a new block
# relinks the program, so the section always matches the description.
if(NOT WIN32)
  if(NOT CMAKE_OBJCOPY)
    find_program(CMAKE_OBJCOPY objcopy REQUIRED)
  endif()
  add_dependencies(Zentor_FwUpdate zentor_version_info)
  set_property(TARGET Zentor_FwUpdate APPEND PROPERTY LINK_DEPENDS ${ZENTOR_VERSION_BLOCK})
  add_custom_command(
    TARGET Zentor_FwUpdate POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --remove-section=.versioninfo --add-section .versioninfo=${ZENTOR_VERSION_BLOCK}
            --set-section-flags .versioninfo=contents,readonly,noload $<TARGET_FILE:Zentor_FwUpdate>
    VERBATIM)
endif()

# The script must compile to the very block the Linux program carries; checked where a resource
# compiler for Windows is installed.
find_program(ZENTOR_WINDRES NAMES i686-w64-mingw32-windres x86_64-w64-mingw32-windres windres)
if(ZENTOR_WINDRES)
  add_test(NAME version_rc_matches_block
           COMMAND ${CMAKE_COMMAND} -DWINDRES=${ZENTOR_WINDRES} -DRC=${ZENTOR_VERSION_RC}
                   -DBLOCK=${ZENTOR_VERSION_BLOCK} -DRES=${CMAKE_BINARY_DIR}/resources/Zentor_FwUpdate.res
                   -P ${CMAKE_SOURCE_DIR}/resources/check_version_rc.cmake)
endif()

# The version information read back from real program files through the platform and the core.
if(TARGET unit_tests)
  target_link_libraries(unit_tests PRIVATE zentor_version_writer)
endif()
if(TARGET unit_tests AND NOT WIN32)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(version_file_tests tests/program_file/own_version_file_test.cpp)
  target_link_libraries(version_file_tests PRIVATE zentor_core zentor_version_writer GTest::gtest
                                                   GTest::gtest_main)
  target_compile_definitions(version_file_tests PRIVATE
    ZENTOR_PROGRAM_FILE="$<TARGET_FILE:Zentor_FwUpdate>"
    ZENTOR_OBJCOPY="${CMAKE_OBJCOPY}"
    ZENTOR_FILE_VERSION="${ZENTOR_FILE_VERSION}"
    ZENTOR_PRODUCT_VERSION="${ZENTOR_PRODUCT_VERSION}")
  add_dependencies(version_file_tests Zentor_FwUpdate)
  gtest_discover_tests(version_file_tests DISCOVERY_TIMEOUT 60)
endif()
