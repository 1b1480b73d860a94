# SQLite for the Windows builds: the amalgamation that scripts/windows/sqlite.sh makes from
# Debian's source package of the SQLite the Linux build uses, compiled here with the cross
# compiler as SQLite::SQLite3, or else an installed one. Without either the journal and kxaudit are
# left out of the build.
set(KX_SQLITE_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/.cache/sqlite3-windows CACHE PATH
    "Folder with sqlite3.c and sqlite3.h for the Windows builds")
if(EXISTS ${KX_SQLITE_WINDOWS_DIR}/sqlite3.c)
    add_library(kx_sqlite3 STATIC ${KX_SQLITE_WINDOWS_DIR}/sqlite3.c)
    target_include_directories(kx_sqlite3 SYSTEM PUBLIC ${KX_SQLITE_WINDOWS_DIR})
    target_compile_definitions(kx_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
        SQLITE_DQS=0)
    # SQLite's own code is not held to our warning options.
    target_compile_options(kx_sqlite3 PRIVATE -w)
    add_library(SQLite::SQLite3 ALIAS kx_sqlite3)
else()
    # A native build may have SQLite installed (MSYS2: mingw-w64-ucrt-x86_64-sqlite3).
    find_package(SQLite3 QUIET)
    if(NOT TARGET SQLite::SQLite3)
        message(STATUS "No SQLite for Windows in ${KX_SQLITE_WINDOWS_DIR} "
                       "(scripts/windows/sqlite.sh makes it): the journal and kxaudit are left out")
    endif()
endif()
