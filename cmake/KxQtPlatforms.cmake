# Qt for Windows is built static: the platforms a program can show its windows on are linked into
# it. Qt's Gui brings the windows platform; tests (and programs that tests start) also need the
# offscreen one.
function(kx_with_offscreen_platform target)
    if(WIN32)
        qt_import_plugins(${target} INCLUDE Qt6::QOffscreenIntegrationPlugin)
    endif()
endfunction()

# A terminal program: in dist/, a window program without a console on Windows, and able to run on
# the offscreen platform for the tests that start it.
function(kx_dist_terminal target)
    kx_dist_program(${target})
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    kx_with_offscreen_platform(${target})
endfunction()
