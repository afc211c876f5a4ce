# pelorin_add_rules_test(NAME TARGET): a test of the shared rules, on the
# scripted toolkit and sound device, with no server and no display. The same
# program runs on Linux as NAME and, built for Windows, under Wine as
# windows-NAME; both have the label "rules".
function(pelorin_add_rules_test name target)
  if(WIN32)
    if(NOT PELORIN_HOST_BUILD)
      return()
    endif()
    set(wine ${PROJECT_SOURCE_DIR}/tests/windows)
    set(name windows-${name})
    add_test(NAME ${name} COMMAND ${wine}/with-wine.sh $<TARGET_FILE:${target}> -- ${wine}/wine-run.sh $<TARGET_FILE:${target}>)
  else()
    add_test(NAME ${name} COMMAND ${target})
  endif()
  set_tests_properties(${name} PROPERTIES LABELS rules TIMEOUT 120)
endfunction()
