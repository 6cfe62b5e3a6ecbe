# Short programs that start in milliseconds: the whole-program benchmarks and
# the command-line front. Most of a short program's time is the dynamic
# loader's: mapping and relocating the C++ runtime, ICU and fmt costs more
# than the work itself. Our libraries are named by their archives, users
# first. ICU, for a program that formats numbers or folds case, comes from
# the archives libicu-dev ships; fmt's compiled part from
# bench/FmtRuntime.cpp (Debian ships fmt as a shared library only, and its
# code is written for fmt 9). Without those, or in the sanitizer and fuzzer
# builds, the program is linked as any other.

# The archives of our libraries a target uses, itself first, then the ones
# they use in turn.
function(pelloran_archives_of out)
  set(pending ${ARGN})
  set(found)
  while(pending)
    list(POP_FRONT pending library)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
    if(NOT TARGET ${library} OR library IN_LIST found)
      continue()
    endif()
    get_target_property(kind ${library} TYPE)
    get_target_property(imported ${library} IMPORTED)
    if(imported OR NOT kind STREQUAL "STATIC_LIBRARY")
      continue()
    endif()
    list(APPEND found ${library})
    get_target_property(uses ${library} INTERFACE_LINK_LIBRARIES)
    if(uses)
      list(APPEND pending ${uses})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Shared by both forms: true when the program can be linked from archives.
function(pelloran_archive_link_possible out icu)
  set(${out} FALSE PARENT_SCOPE)
  if(PELLORAN_SANITIZE OR PELLORAN_FUZZ)
    return()
  endif()
  if(NOT (fmt_VERSION VERSION_GREATER_EQUAL 9 AND fmt_VERSION VERSION_LESS 10))
    return()
  endif()
  set(archives)
  if(icu)
    find_library(PELLORAN_ICU_I18N_ARCHIVE libicui18n.a)
    find_library(PELLORAN_ICU_UC_ARCHIVE libicuuc.a)
    find_library(PELLORAN_ICU_DATA_ARCHIVE libicudata.a)
    if(NOT (PELLORAN_ICU_I18N_ARCHIVE AND PELLORAN_ICU_UC_ARCHIVE AND PELLORAN_ICU_DATA_ARCHIVE))
      return()
    endif()
    set(archives ${PELLORAN_ICU_I18N_ARCHIVE} ${PELLORAN_ICU_UC_ARCHIVE} ${PELLORAN_ICU_DATA_ARCHIVE})
  endif()
  set(PELLORAN_ICU_ARCHIVES ${archives} PARENT_SCOPE)
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(pelloran_archive_link target)
  cmake_parse_arguments(ARG "" "" "LIBRARIES;LINK" ${ARGN})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/bench/FmtRuntime.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_COMPILE_DEFINITIONS>)
  target_link_libraries(${target} PRIVATE pelloran_options nlohmann_json::nlohmann_json)
  pelloran_archives_of(libraries ${ARG_LIBRARIES})
  set(ours)
  foreach(library ${libraries})
    add_dependencies(${target} ${library})
    # Their include folders and definitions, without their link lines.
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_COMPILE_DEFINITIONS>)
    list(APPEND ours $<TARGET_FILE:${library}>)
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_LINK} -Wl,--gc-sections -Wl,--start-group ${ours} -Wl,--end-group
                        ${PELLORAN_ICU_ARCHIVES})
endfunction()

# Linked wholly statically: it loads no shared library at all, and it is not
# position-independent, so it has nothing to relocate when it starts (a
# position-independent one writes every pointer of ICU's and the C++
# runtime's tables, some thirty pages, before its first line of work). Only
# what the program reaches is linked in (--gc-sections): the shared libraries
# that other parts of our libraries call (udev, systemd, libusb, liburing) are
# not on the link line, and code the program reaches that needs one fails the
# link instead of being loaded. The linker's warning that the logger's
# dlopen needs this glibc's shared libraries at run time is expected: a program without a dynamic loader never makes that call (see
# Support/Logger.cpp).
#   pelloran_static_program(<target> [ICU] LIBRARIES <library>…)
# Where archives can't be used (no ICU archives, other fmt, the sanitizer and
# fuzzer builds), the program is linked as any other.
function(pelloran_static_program target)
  cmake_parse_arguments(ARG "ICU" "" "LIBRARIES" ${ARGN})
  pelloran_archive_link_possible(possible "${ARG_ICU}")
  if(NOT possible)
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
    return()
  endif()
  pelloran_archive_link(${target} LIBRARIES ${ARG_LIBRARIES} LINK -static -no-pie)
  target_link_libraries(${target} PRIVATE Threads::Threads)
endfunction()

