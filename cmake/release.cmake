# What a release needs from the build: the version, taken from project() alone, and binaries
# whose bytes depend on the sources only, so that one commit always gives the same package.

# Windows' version resource and the manifest hold four numbers.
if(NOT PROJECT_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "project() must give a version of four numbers, not \"${PROJECT_VERSION}\"")
endif()
set(VELK_VERSION "${PROJECT_VERSION}")
string(REPLACE "." ", " velk_version_commas "${VELK_VERSION}")

# The resource compiler searches this folder before the sources, so "app/velk.manifest" in
# app/velk.rc is the copy with the version filled in.
set(velk_generated "${CMAKE_BINARY_DIR}/generated")
include_directories(BEFORE "${velk_generated}")
file(CONFIGURE OUTPUT "${velk_generated}/app/Version.h" CONTENT
"// Made by cmake/release.cmake from the version in project().
#pragma once
#define VELK_VERSION_NUMBERS ${velk_version_commas}
#define VELK_VERSION_TEXT \"${VELK_VERSION}\"
")
configure_file("${CMAKE_SOURCE_DIR}/app/velk.manifest" "${velk_generated}/app/velk.manifest" @ONLY)

# No build folder in the objects; no link time in the PE headers; and no symbols or debug
# information, which MinGW's runtime libraries would bring along with their own build paths.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}=build>")
add_link_options(LINKER:--no-insert-timestamp "$<$<CONFIG:Release,MinSizeRel>:-s>")

# For scripts/package: the version, where the libraries built from Debian source are, and each
# shipped binary with the folder its link ran in, beside a link map whose relative paths start
# there. From the map it names in NOTICES.txt every library that went into the binary.
function(velk_release_inputs)
  set(inputs "version\t${VELK_VERSION}\nsource\t${CMAKE_SOURCE_DIR}\ndeps\t${VELK_DEPS}\n")
  foreach(target velk unlha32)
    target_link_options(${target} PRIVATE "LINKER:-Map=$<TARGET_FILE:${target}>.map")
    string(APPEND inputs "binary\t$<TARGET_FILE:${target}>\t$<TARGET_PROPERTY:${target},BINARY_DIR>\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/release-inputs.txt" CONTENT "${inputs}")
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL velk_release_inputs)
