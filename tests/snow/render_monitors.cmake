# frostel-render with monitor rectangles: one monitor over the whole frame
# draws the same bytes as no --monitors in every mode, and so do the same
# rectangle twice (a mirror) and a monitor with another inside it; two
# monitors draw a different picture in each mode (the pixels are checked by
# monitor_render_test.cpp).
#   cmake -DTOOL=<frostel-render> -DWORK=<dir> -P render_monitors.cmake
cmake_policy(SET CMP0057 NEW)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(common --width 320 --height 160 --seed 5 --frames 2 --step 0.04 --frame-rate --proportions classic
  --appearance classic)
function(render name)
  execute_process(COMMAND "${TOOL}" ${common} ${ARGN} --output "${WORK}/${name}" RESULT_VARIABLE status
    ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "frostel-render ${name} failed (${status}): ${err}")
  endif()
endfunction()
render(plain)
foreach(mode each span primary-only)
  render(one-${mode} --monitors 320x160+0+0 --monitor-mode ${mode})
  render(mirror-${mode} --monitors 320x160+0+0,320x160+0+0 --monitor-mode ${mode})
  render(inside-${mode} --monitors 100x60+20+20,320x160+0+0 --monitor-mode ${mode})
  render(two-${mode} --monitors 150x150+0+0,150x100+170+0 --monitor-mode ${mode})
endforeach()
foreach(frame 0001 0002)
  file(SHA256 "${WORK}/plain-${frame}.png" plain)
  set(seen "")
  foreach(mode each span primary-only)
    foreach(layout one mirror inside)
      file(SHA256 "${WORK}/${layout}-${mode}-${frame}.png" same)
      if(NOT same STREQUAL plain)
        message(FATAL_ERROR "${layout} in mode ${mode} does not draw the one-monitor frame ${frame}")
      endif()
    endforeach()
    file(SHA256 "${WORK}/two-${mode}-${frame}.png" two)
    if(two STREQUAL plain OR two IN_LIST seen)
      message(FATAL_ERROR "two monitors in mode ${mode} draw the same frame ${frame} as another mode")
    endif()
    list(APPEND seen "${two}")
  endforeach()
endforeach()
execute_process(COMMAND "${TOOL}" --width 100 --height 100 --monitors 50x50+60+0 --output "${WORK}/bad"
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "leaves the 100x100 frame")
  message(FATAL_ERROR "a monitor outside the frame was taken: ${status} ${err}")
endif()
