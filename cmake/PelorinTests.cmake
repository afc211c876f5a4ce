# Registers a test, the same way on both platforms.
#   pelorin_add_test(NAME COMMAND... [DISPLAY] [PIPEWIRE] [AHEAD] [COST] [DESKTOPS NAME...] [DESKTOP_ONLY]
#                    [LONG RUN...] [WINE_PROGRAM TARGET])
#   pelorin_add_test(NAME RULES PROGRAM TARGET)
# RULES: a test of the shared rules on the scripted toolkit and sound device,
# with no server and no display (label "rules").
# Every other test runs with its own sound server (and X server with DISPLAY),
# on PulseAudio (label "pulse"); with PIPEWIRE the same command runs on
# PipeWire too, once through each of ALSA's routes into it (audio-server.sh):
# NAME-pipewire (label "pipewire") and NAME-pipewire-pulse (label
# "pipewire-pulse"); with AHEAD once more on PulseAudio with a null sink that
# takes sound ahead of its clock, as a user's Dummy Output or virtual sink
# does (PELORIN_SINK=ahead, audio-server.sh): NAME-ahead (label "ahead");
# with DESKTOPS once more in each headless desktop session
# (tests/support/desktop.sh) as NAME-DESKTOP (label "desktop"), and with
# DESKTOP_ONLY only there.
# Each run is given 300 s, and those named in LONG (pulse, pipewire,
# pipewire-pulse, ahead) 600: they take a minute or more, and with-servers.sh
# may run a test three times.
# The sanitizer build looks for faults in memory and undefined behaviour, not
# at timing: there a test runs on PulseAudio's kind sink only, and a COST
# test (one that judges CPU time, wake-ups or a busy machine, which the
# sanitizers slow down) not at all. The PipeWire routes and the ahead sink run
# the same code.
# On Windows a test runs once, as windows-NAME, under Wine: a rules test as
# it is, any other on PulseAudio with WINE_PROGRAM (default: pelorin) and the
# Linux build's host tools (tests/windows/with-wine.sh).
# Each test sees its name in PELORIN_TEST, by which its retries are said
# (tests/support/retries.sh).
function(pelorin_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "DISPLAY;PIPEWIRE;AHEAD;COST;DESKTOP_ONLY;RULES" "WINE_PROGRAM;PROGRAM" "COMMAND;DESKTOPS;LONG")
  set(servers ${PROJECT_SOURCE_DIR}/tests/support/with-servers.sh)
  if(arg_RULES)
    if(WIN32 AND NOT PELORIN_HOST_BUILD)
      return()
    elseif(WIN32)
      set(wine ${PROJECT_SOURCE_DIR}/tests/windows)
      set(name windows-${name})
      add_test(NAME ${name} COMMAND ${wine}/with-wine.sh $<TARGET_FILE:${arg_PROGRAM}> --
        ${wine}/wine-run.sh $<TARGET_FILE:${arg_PROGRAM}>)
    else()
      add_test(NAME ${name} COMMAND ${arg_PROGRAM})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS rules TIMEOUT 120 ENVIRONMENT PELORIN_TEST=${name})
    return()
  endif()
  if(WIN32)
    if(NOT PELORIN_HOST_BUILD OR arg_DESKTOP_ONLY)
      return()
    endif()
    if(NOT arg_WINE_PROGRAM)
      set(arg_WINE_PROGRAM pelorin)
    endif()
    set(host ${PELORIN_HOST_BUILD})
    set(how)
    if(arg_DISPLAY)
      set(how --display)
    endif()
    add_test(NAME windows-${name} COMMAND ${servers} ${how} -- ${PROJECT_SOURCE_DIR}/tests/windows/with-wine.sh
      $<TARGET_FILE:${arg_WINE_PROGRAM}> -- env PELORIN_TONES=${host}/tool/pelorin-tones
      WM_CLOSE=${host}/tests/support/wm-close PELORIN_LAYOUT=${host}/tests/support/layout-rects
      TONESPANS=${host}/bench/tonespans ${arg_COMMAND})
    set_tests_properties(windows-${name} PROPERTIES LABELS pulse TIMEOUT 600 ENVIRONMENT PELORIN_TEST=windows-${name})
    return()
  endif()
  set(sanitized)
  if(PELORIN_SANITIZE)
    if(arg_COST)
      return()
    endif()
    set(arg_PIPEWIRE OFF)
    set(arg_AHEAD OFF)
    set(sanitized " (sanitized)")
  endif()
  set(runs)
  if(NOT arg_DESKTOP_ONLY)
    list(APPEND runs pulse)
    if(arg_PIPEWIRE)
      list(APPEND runs pipewire pipewire-pulse)
    endif()
    if(arg_AHEAD)
      list(APPEND runs ahead)
    endif()
  endif()
  foreach(desktop IN LISTS arg_DESKTOPS)
    list(APPEND runs desktop:${desktop})
  endforeach()
  foreach(run IN LISTS runs)
    set(server ${run})
    set(sink kind)
    set(how)
    set(label ${run})
    set(test ${name}-${run})
    set(timeout 300)
    if(run IN_LIST arg_LONG)
      set(timeout 600)
    endif()
    if(run STREQUAL "ahead")
      set(server pulse)
      set(sink ahead)
    endif()
    if(run MATCHES "^desktop:(.*)")
      set(server pulse)
      set(how --desktop ${CMAKE_MATCH_1})
      set(label desktop)
      set(test ${name}-${CMAKE_MATCH_1})
    elseif(arg_DISPLAY)
      set(how --display)
    endif()
    if(run STREQUAL "pulse")
      set(test ${name})
    endif()
    add_test(NAME ${test} COMMAND ${servers} ${how} -- ${arg_COMMAND})
    set(environment PELORIN_AUDIO=${server} PELORIN_SINK=${sink} PELORIN_TEST=${test}${sanitized})
    if(NOT arg_DISPLAY AND NOT how)
      list(APPEND environment QT_QPA_PLATFORM=offscreen)
    endif()
    if(PELORIN_WIDGETS)
      list(APPEND environment PELORIN_LAYOUT=$<TARGET_FILE:layout-rects>) # where keys.sh clicks
    endif()
    if(TARGET fake-input)
      list(APPEND environment PELORIN_FAKE_INPUT=$<TARGET_FILE:fake-input>) # keys and clicks on KWin
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" LABELS ${label} TIMEOUT ${timeout})
  endforeach()
endfunction()

