# Compares the dynamic symbols libnvdx.so defines with the public interface.
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
    string(STRIP "${line}" name)
    list(APPEND found ${name})
endforeach()
list(SORT found)
set(expected NVDXClose NVDXGetDeviceInfo NVDXGetLastError NVDXGetLastErrorMessage
    NVDXGetSearchResultCount NVDXGetSearchResults NVDXOpen NVDXRebootDevice NVDXSetDHCP
    NVDXSetNetwork NVDXStartAsyncSearchCallback NVDXStartAsyncSearchEvent
    NVDXStartAsyncSearchMessage NVDXStartSyncSearch NVDXStartSyncSearchEx NVDXStopSearch)
list(SORT expected)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "libnvdx.so exports\n  ${found}\nexpected\n  ${expected}")
endif()
message(STATUS "libnvdx.so exports exactly the 16 public functions")
