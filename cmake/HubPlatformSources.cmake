# Each platform's own code lives in a folder named after it ("linux", "windows"), and the HTTP transport
# in files named after the library it uses ("...Curl.cpp" on Linux, "...WinHttp.cpp" on Windows). Every
# other source file is built everywhere.

function(hub_keep_sources_of_this_platform sources_variable)
    set(sources ${${sources_variable}})
    if(WIN32)
        list(FILTER sources EXCLUDE REGEX "/linux/|Curl\\.cpp$|/Linux[^/]*Test\\.cpp$")
    else()
        list(FILTER sources EXCLUDE REGEX "/windows/|WinHttp\\.cpp$|/Windows[^/]*Test\\.cpp$")
    endif()
    set(${sources_variable} ${sources} PARENT_SCOPE)
endfunction()
