find_package(GTest REQUIRED)

# Under Wine a test may be unable to run at all (32-bit code on a machine that cannot execute it):
# wine-run.sh then exits 77 with the reason, and ctest reports the test as skipped.
function(kx_skippable_under_wine)
    if(CMAKE_CROSSCOMPILING_EMULATOR)
        set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
endfunction()

# One test executable per module, registered as one ctest test of the same name.
#   kx_add_gtest(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT s] [ENVIRONMENT VAR=value ...])
function(kx_add_gtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENVIRONMENT}")
    kx_skippable_under_wine(${name})
endfunction()

# A QtTest executable run on the offscreen platform, so no display is needed.
#   kx_add_qtest(name SOURCES a.cpp ... LIBS lib ... [TIMEOUT s] [ENVIRONMENT VAR=value ...])
function(kx_add_qtest name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
    kx_skippable_under_wine(${name})
endfunction()

