# The same Windows program built for 64-bit Windows: what the tests run under
# Wine on a machine that cannot run 32-bit code (see scripts/windows.sh).
set(PELORIN_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
