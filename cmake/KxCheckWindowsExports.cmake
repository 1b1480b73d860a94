# Fails unless the export table of the Windows DLL LIBRARY is exactly what EXPORT_LIST says:
# its names, undecorated, or, for a list with ordinals, exactly those ordinals and no names.
# It reads the file with the cross binutils' objdump, so it runs where Windows programs cannot.
#   cmake -DLIBRARY=<.dll> -DEXPORT_LIST=<list> -DOBJDUMP=<objdump> -P KxCheckWindowsExports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/KxExportList.cmake)
kx_read_export_names(${EXPORT_LIST} expected_names)
file(STRINGS ${EXPORT_LIST} lines REGEX "^[A-Za-z_][A-Za-z0-9_]* +[0-9]+ +[0-9]+")
set(expected_ordinals)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^ ]+ +[0-9]+ +([0-9]+).*$" "\\1" ordinal "${line}")
    list(APPEND expected_ordinals ${ordinal})
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\]" ordinals "${table}")
list(TRANSFORM ordinals REPLACE "[^0-9]" "")
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" names "${table}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" names "${names}")
list(TRANSFORM names REPLACE "^\t\\[ *[0-9]+\\] " "")

if(expected_ordinals)
    set(expected_names "")
else()
    set(expected_ordinals ${ordinals})  # by name: the ordinals are the linker's
endif()
foreach(list expected_names names expected_ordinals ordinals)
    list(SORT ${list} COMPARE NATURAL)
endforeach()
if(NOT names STREQUAL expected_names OR NOT ordinals STREQUAL expected_ordinals)
    message(FATAL_ERROR "${LIBRARY} exports the names [${names}] and ordinals [${ordinals}], "
                        "but its list has [${expected_names}] and [${expected_ordinals}]")
endif()
message(STATUS "${LIBRARY}: exactly the listed exports")
