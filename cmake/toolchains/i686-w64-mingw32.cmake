# 32-bit Windows (x86), the target of most counter programs that load KXPrintIF.
set(KX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(KX_WINDOWS_BITS 32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
