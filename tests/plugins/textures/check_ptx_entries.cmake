# Fails when a GPU program's PTX lacks one of the direct callables the GPU back ends call.
# Usage: cmake -DPTX_FILES="a.ptx;b.ptx" -P check_ptx_entries.cmake
foreach(ptx IN LISTS PTX_FILES)
  if(NOT EXISTS "${ptx}")
    message(FATAL_ERROR "missing GPU program ${ptx}")
  endif()
  file(READ "${ptx}" text)
  foreach(entry __direct_callable__shade __direct_callable__bump __direct_callable__info)
    string(REGEX MATCH "\\.visible \\.func[^\n]*${entry}" found "${text}")
    if(NOT found)
      message(FATAL_ERROR "${ptx} has no entry ${entry}")
    endif()
  endforeach()
endforeach()
