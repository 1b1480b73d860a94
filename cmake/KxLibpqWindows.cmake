# libpq for the Windows builds: the static library that scripts/windows/libpq.sh builds from
# Debian's source package of the PostgreSQL the Linux build uses, for this target's triplet, as
# PostgreSQL::PostgreSQL. Without it the central database and kxaudit are left out of the build.
execute_process(COMMAND ${CMAKE_C_COMPILER} -dumpmachine OUTPUT_VARIABLE kx_triplet
    OUTPUT_STRIP_TRAILING_WHITESPACE)
set(KX_LIBPQ_WINDOWS_DIR ${PROJECT_SOURCE_DIR}/.cache/libpq-windows/${kx_triplet} CACHE PATH
    "Folder with lib/libpq.a and include/libpq-fe.h for this Windows build")
if(EXISTS ${KX_LIBPQ_WINDOWS_DIR}/lib/libpq.a)
    add_library(kx_libpq INTERFACE)
    target_include_directories(kx_libpq SYSTEM INTERFACE ${KX_LIBPQ_WINDOWS_DIR}/include)
    # libpq's own order: it takes parts of libpgcommon and libpgport, and Winsock and the security
    # support provider from Windows.
    target_link_libraries(kx_libpq INTERFACE
        ${KX_LIBPQ_WINDOWS_DIR}/lib/libpq.a
        ${KX_LIBPQ_WINDOWS_DIR}/lib/libpgcommon_shlib.a
        ${KX_LIBPQ_WINDOWS_DIR}/lib/libpgport_shlib.a
        ws2_32 secur32 shell32 advapi32)
    add_library(PostgreSQL::PostgreSQL ALIAS kx_libpq)
else()
    message(STATUS "No libpq for Windows in ${KX_LIBPQ_WINDOWS_DIR} "
                   "(scripts/windows/libpq.sh makes it): the central database and kxaudit are "
                   "left out")
endif()
