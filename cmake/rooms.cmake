# Each folder of the source tree is a room, built as a library of its own. A room's sources see
# the headers of the rooms it names and of no other: its include root holds links to those
# folders alone, so an #include that points up does not compile.

# velk_room(TARGET ROOM...): TARGET's sources include "ROOM/..." for the named rooms only.
function(velk_room target)
  set(root "${CMAKE_BINARY_DIR}/rooms/${target}")
  file(MAKE_DIRECTORY "${root}")
  foreach(room ${ARGN})
    if(NOT EXISTS "${root}/${room}")
      file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${room}" "${root}/${room}" SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PRIVATE "${root}")
endfunction()
