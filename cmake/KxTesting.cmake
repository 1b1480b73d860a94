find_package(GTest REQUIRED)

# Each test is of one kind, which `ctest --preset default -L <kind>` runs alone: unit (neither a
# display nor a server), window (Qt's offscreen platform or a virtual display), server (a real
# PostgreSQL server). A test of a Windows build that runs under Wine is labelled wine besides.
#   kx_test_kind(kind test ...)
function(kx_test_kind kind)
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS ${kind})
endfunction()

# Tests of a Windows build, which run under Wine. There a test may be unable to run at all (32-bit
# code on a machine that cannot execute it): wine-run.sh then exits 77 with the reason, and ctest
# reports the test as skipped. A test that runs takes several times longer (and longer again when
# it starts programs of its own).
function(kx_runs_under_wine)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        kx_test_kind(wine ${ARGN})
        set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE 77)
        foreach(test ${ARGN})
            get_test_property(${test} TIMEOUT timeout)
            if(timeout)
                math(EXPR timeout "${timeout} * 4")
                set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
            endif()
        endforeach()
    endif()
endfunction()

# The environment of a test on Qt's offscreen platform. Wine hands QT_* variables to a Windows
# program only under a WINE prefix; offscreen on Windows draws text only from the fonts of the
# folder QT_QPA_FONTDIR names (here the build machine's Song face).
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(KX_OFFSCREEN_ENVIRONMENT
        "WINEQT_QPA_PLATFORM=offscreen;WINEQT_QPA_FONTDIR=Z:\\usr\\share\\fonts\\truetype\\arphic")
else()
    set(KX_OFFSCREEN_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()

# One test executable per module, registered as one ctest test of the same name, of kind unit
# unless KIND says otherwise.
#   kx_add_gtest(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT s] [KIND k] [ENVIRONMENT VAR=value ...])
function(kx_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;KIND" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main kx_testing
        ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
    if(NOT ARG_KIND)
        set(ARG_KIND unit)
    endif()
    kx_test_kind(${ARG_KIND} ${name})
    kx_runs_under_wine(${name})
endfunction()

# A QtTest executable run on the offscreen platform, so no display is needed; of kind window unless
# KIND says otherwise. BESIDE names a command that runs the test (the test's command line its last
# arguments), as testing/postgres-server.sh run starts a server for it.
#   kx_add_qtest(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT s] [KIND k] [ENVIRONMENT VAR=value ...]
#                [BESIDE command arg ...])
function(kx_add_qtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT;KIND" "SOURCES;LIBS;ENVIRONMENT;BESIDE" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test kx_testing ${ARG_LIBS})
    kx_with_offscreen_platform(${name})
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        add_test(NAME ${name} COMMAND ${ARG_BESIDE} sh
            ${PROJECT_SOURCE_DIR}/cmake/toolchains/wine-qtest.sh
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${ARG_BESIDE} $<TARGET_FILE:${name}>)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "${KX_OFFSCREEN_ENVIRONMENT};${ARG_ENVIRONMENT}")
    if(NOT ARG_KIND)
        set(ARG_KIND window)
    endif()
    kx_test_kind(${ARG_KIND} ${name})
    kx_runs_under_wine(${name})
endfunction()

