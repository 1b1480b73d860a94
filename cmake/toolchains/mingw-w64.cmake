# Cross build for Windows with mingw-w64 (posix threads); included by the per-target toolchain
# files after they set KX_MINGW_TRIPLE and KX_WINDOWS_BITS. Tests run under Wine in a prefix
# inside the build tree.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${KX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KX_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${KX_MINGW_TRIPLE}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${KX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler runtime (libgcc, libstdc++, winpthread) linked in: the programs and DLLs need
# nothing but system DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Qt for Windows, made by scripts/windows/build-qt.sh: found like any library of the target, with
# moc, rcc and uic from the build machine's Qt of the same version. Through the link the script
# points at the current build, so a build folder follows a Qt built anew.
set(KX_QT_WINDOWS_DIR "$ENV{HOME}/.cache/kx-qt-windows/${KX_MINGW_TRIPLE}")
if(NOT KX_BUILDING_QT AND EXISTS ${KX_QT_WINDOWS_DIR}/lib/cmake/Qt6/Qt6Config.cmake)
    list(PREPEND CMAKE_PREFIX_PATH ${KX_QT_WINDOWS_DIR}/lib/cmake)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${KX_QT_WINDOWS_DIR})
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
endif()

# No mingw build of GoogleTest in Debian: build it from the googletest source package.
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/googletest CACHE PATH "GoogleTest built from source")

# Tests run under Wine; building Qt with this toolchain (scripts/windows/build-qt.sh) runs nothing.
if(NOT KX_BUILDING_QT)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${KX_WINDOWS_BITS} ${CMAKE_BINARY_DIR}/wine)
endif()
