# The layers of the code, bottom to top. A library's layer is the row of the
# longest folder below that holds it; it may depend on libraries of its own
# row or of rows below, never above (scripts/check-includes.py enforces it).
# The README's layout table shows the same rows.
set(VELNORA_LAYERS
  "seams=src/host"
  "os=src/os"
  "base=src/base"
  "bytes=src/bytes"
  "files=src/fs"
  "values=src/script src/vars src/input src/geometry src/tween"
  "tag context=src/tag"
  "media and network=src/gfx src/font src/sound src/video src/net"
  "display=src/display"
  "text=src/text"
  "tags=src/display/script src/display/transition/tags src/display/ui/tags src/text/message src/text/backlog src/sound/tags src/video/tags src/save/tags src/app/native_input src/lua src/net/tags src/net/unison"
  "engine=src/engine"
  "saves=src/save"
  "back-ends=src/platform"
  "program=src/app"
  "tools=tools")

# Sets ${out} to "INDEX NAME" of the row that holds folder ${dir} (relative to
# the source root); a folder outside every row stops the configuration.
function(velnora_layer_of dir out)
  set(_best_len -1)
  set(_index 0)
  foreach(_row ${VELNORA_LAYERS})
    string(FIND "${_row}" "=" _eq)
    string(SUBSTRING "${_row}" 0 ${_eq} _name)
    math(EXPR _start "${_eq} + 1")
    string(SUBSTRING "${_row}" ${_start} -1 _folders)
    string(REPLACE " " ";" _folders "${_folders}")
    foreach(_folder ${_folders})
      string(LENGTH "${_folder}" _len)
      if((dir STREQUAL _folder OR dir MATCHES "^${_folder}/") AND _len GREATER _best_len)
        set(_best_len ${_len})
        set(_found "${_index} ${_name}")
      endif()
    endforeach()
    math(EXPR _index "${_index} + 1")
  endforeach()
  if(_best_len LESS 0)
    message(FATAL_ERROR "${dir} belongs to no layer: give it a row in cmake/Layers.cmake and the README")
  endif()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()
