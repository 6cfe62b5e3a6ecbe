# Fails while a language of the language menu has no catalogs of the
# application: its text-fit case is then skipped, not checked.
set(missing)
foreach(folder de es fr ja ko zh_Hans hi th ar)
  if(NOT IS_DIRECTORY "${CATALOGS}/${folder}")
    list(APPEND missing ${folder})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "no catalogs yet in: ${missing}; their snapshots are not checked")
endif()
