# Third-party libraries: zlib from Debian's MinGW package, googletest from its source folder,
# the rest built by scripts/deps/* into VELK_DEPS.

function(velk_import_static name library include_dir)
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "${library} is missing: run scripts/setup first")
  endif()
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${library}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${include_dir}")
endfunction()

find_library(ZLIB_STATIC NAMES libz.a REQUIRED)
add_library(zlib STATIC IMPORTED GLOBAL)
set_target_properties(zlib PROPERTIES IMPORTED_LOCATION "${ZLIB_STATIC}")

velk_import_static(minizip "${VELK_DEPS}/minizip/lib/libminizip.a" "${VELK_DEPS}/minizip/include")
target_link_libraries(minizip INTERFACE zlib)
velk_import_static(minizip_zip "${VELK_DEPS}/minizip/lib/libminizip_zip.a" "${VELK_DEPS}/minizip/include")
target_link_libraries(minizip_zip INTERFACE minizip zlib)
velk_import_static(infback9 "${VELK_DEPS}/infback9/lib/libinfback9.a" "${VELK_DEPS}/infback9/include")
target_link_libraries(infback9 INTERFACE zlib)
velk_import_static(bzip2 "${VELK_DEPS}/bzip2/lib/libbz2.a" "${VELK_DEPS}/bzip2/include")

set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

velk_import_static(unrar "${VELK_DEPS}/unrar/lib/libunrar.a" "${VELK_DEPS}/unrar/include")
target_link_libraries(unrar INTERFACE powrprof shlwapi ole32 oleaut32 wbemuuid normaliz)

velk_import_static(lhasa "${VELK_DEPS}/lhasa/lib/liblhasa.a" "${VELK_DEPS}/lhasa/include")

# ALZ archives: the unalz library over zlib and ALZ's variant of bzip2, which takes the rest of
# libbz2.
velk_import_static(bzip2_alz "${VELK_DEPS}/bzip2/lib/libbz2_alz.a" "${VELK_DEPS}/bzip2/include")
target_link_libraries(bzip2_alz INTERFACE bzip2)
velk_import_static(unalz "${VELK_DEPS}/unalz/lib/libunalz.a" "${VELK_DEPS}/unalz/include")
target_link_libraries(unalz INTERFACE bzip2_alz zlib)
