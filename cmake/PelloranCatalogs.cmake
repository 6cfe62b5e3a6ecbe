# Text catalogs: gettext .po sources compiled by msgfmt and embedded in the binary.
#
# Layout of a bundle's folder:  <dir>/<language>/<area>.po
#                               <dir>/<language>/host/<area>.po  (host renderings, docs/conventions.md)
# Every .po file carries its own header (msgfmt -c checks it); the files of one
# language are separate .mo images at run time and a key may stand in only one
# of them (a test checks this).

find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)

function(pelloran_add_catalogs target)
  cmake_parse_arguments(ARG "" "BUNDLE;DIR" "" ${ARGN})
  file(GLOB_RECURSE po_files CONFIGURE_DEPENDS "${ARG_DIR}/*.po")
  list(SORT po_files)
  set(mo_files)
  set(entries)
  foreach(po ${po_files})
    file(RELATIVE_PATH rel "${ARG_DIR}" "${po}")
    get_filename_component(folder "${rel}" DIRECTORY)
    get_filename_component(area "${rel}" NAME_WE)
    set(host false)
    set(language "${folder}")
    if(folder MATCHES "^([^/]+)/host$")
      set(host true)
      set(language "${CMAKE_MATCH_1}")
    elseif(folder MATCHES "/")
      message(FATAL_ERROR "${po}: a catalog lies in <language>/ or <language>/host/")
    endif()
    set(mo "${CMAKE_CURRENT_BINARY_DIR}/catalogs/${ARG_BUNDLE}/${folder}/${area}.mo")
    add_custom_command(
      OUTPUT "${mo}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/catalogs/${ARG_BUNDLE}/${folder}"
      COMMAND ${MSGFMT_EXECUTABLE} -c -o "${mo}" "${po}"
      DEPENDS "${po}"
      COMMENT "Compiling catalog ${ARG_BUNDLE}/${folder}/${area}"
      VERBATIM)
    list(APPEND mo_files "${mo}")
    list(APPEND entries "${language}|${area}|${mo}|${host}")
  endforeach()
  string(MAKE_C_IDENTIFIER "${ARG_BUNDLE}" symbol)
  set(generated "${CMAKE_CURRENT_BINARY_DIR}/catalogs/${ARG_BUNDLE}_catalogs.cpp")
  add_custom_command(
    OUTPUT "${generated}"
    COMMAND perl "${PROJECT_SOURCE_DIR}/cmake/embed-catalogs.pl" "${generated}" "${symbol}" ${entries}
    DEPENDS ${mo_files} "${PROJECT_SOURCE_DIR}/cmake/embed-catalogs.pl"
    COMMENT "Embedding catalogs of ${ARG_BUNDLE}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
endfunction()
