# Compiler settings shared by every target of the project.

add_library(pelloran_options INTERFACE)
target_compile_options(pelloran_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
  -Wconversion -Wimplicit-fallthrough)
# A program records only the shared libraries it calls: one that links a
# library for a part it does not use (a test of the writes accounting, the
# smart helper) does not load the rest at start-up.
target_link_options(pelloran_options INTERFACE -Wl,--as-needed)
# lld links the large test programs several times faster than the system's
# default linker (the sanitizer build's test programs in seconds, not a
# minute); tools/setup installs it, and a machine without it links as before.
find_program(PELLORAN_LLD ld.lld)
if(PELLORAN_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Each function and object in a section of its own, so that a program linked
# from our archives with --gc-sections (the short programs, see
# PelloranPrograms.cmake) keeps only what it can reach: a library is compiled
# in a few large units, and a unit's other files stay out.
target_compile_options(pelloran_options INTERFACE -ffunction-sections -fdata-sections)
if(PELLORAN_WARNINGS_AS_ERRORS)
  target_compile_options(pelloran_options INTERFACE -Werror)
endif()
if(PELLORAN_SANITIZE)
  target_compile_options(pelloran_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(pelloran_options INTERFACE -fsanitize=address,undefined)
endif()
if(PELLORAN_FUZZ)
  # Every library is instrumented for coverage so the fuzzers can steer into it.
  target_compile_options(pelloran_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Libraries compile as a few large units: most of their files' time goes into
# the same headers (the JSON library, fmt, the standard library), which a unit
# of several files parses once. Names private to a file (in an unnamed
# namespace) must therefore differ between the files of one library.
# A unit holds files of one folder only (at most eight): a program links in
# the units of the folders it uses, not files that merely share a batch with
# them (discovery does not bring the scan engine, the writes accounting or the
# disk arbiter along, nor the libraries they call).
# A file that calls ICU, systemd, udev, libusb or liburing is compiled on its own: in a
# unit it would make every program that uses any file of that folder load
# those libraries at start-up (the small tools and the writes service start
# in milliseconds without them).
# A folder's host side — its host backends (`Host…` files) and the files that
# choose a backend (that define a `forMachine`) — is batched apart from the
# rest of the folder: a program that uses only the shared or simulated code
# of a folder (the simulated SATA drive, a parser, the paths) then does not
# link in the host backends and the libraries they call.
option(PELLORAN_UNITY_BUILD "Compile each library's files in batches" ON)

# Puts a target's files in unity units, as described above. ALONE gives
# patterns of files compiled outside the units.
function(pelloran_unity_units target)
  cmake_parse_arguments(ARG "" "" "ALONE" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${PELLORAN_UNITY_BUILD} UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(SORT sources)
  foreach(source ${sources})
    file(STRINGS "${source}" system_includes REGEX "#include <(unicode/|systemd/|libudev\\.h|libusb|liburing\\.h)")
    set(alone FALSE)
    foreach(pattern ${ARG_ALONE})
      if(source MATCHES "${pattern}")
        set(alone TRUE)
      endif()
    endforeach()
    if(system_includes OR alone)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      # Up to eight files of one folder's side per unit, in name order.
      get_filename_component(folder "${source}" DIRECTORY)
      get_filename_component(file_name "${source}" NAME)
      file(STRINGS "${source}" backend_choices REGEX "^[A-Za-z].*::forMachine\\(")
      if(file_name MATCHES "^Host" OR backend_choices)
        set(folder "${folder}/host side")
      endif()
      string(MAKE_C_IDENTIFIER "${folder}" folder_id)
      if(NOT DEFINED count_${folder_id})
        set(count_${folder_id} 0)
      endif()
      math(EXPR unit "${count_${folder_id}} / 8")
      math(EXPR count_${folder_id} "${count_${folder_id}} + 1")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${folder_id}_${unit}")
    endif()
  endforeach()
endfunction()

# Adds a library from every .cpp below a folder, so each subsystem can grow
# files without editing a shared list. SOURCES names files one by one (for a
# library cut out of a folder); ALONE gives patterns of files compiled outside
# the batches, for a file other folders' small programs use alone.
function(pelloran_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;SOURCES;ALONE" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC pelloran_options)
  pelloran_unity_units(${name} ALONE ${ARG_ALONE})
endfunction()
