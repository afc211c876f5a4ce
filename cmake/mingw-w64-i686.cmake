# The Windows program for 32-bit Windows: what is shipped.
set(PELORIN_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
