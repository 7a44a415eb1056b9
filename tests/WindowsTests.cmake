# The Windows build's tests, run under Wine. The local service and its plain HTTP client are built for the
# build machine only, so tests that start it in-process stay on Linux; the Windows tests that need a service
# reach one started on the build machine through HUB_TEST_SERVICE_URL (scripts/test-windows).

file(GLOB HUB_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp")
# The self-signed certificate helper is for the TLS tests of the Linux transport.
list(FILTER HUB_TEST_SUPPORT_SOURCES EXCLUDE REGEX "/SelfSignedCertificate\\.cpp$")
add_library(hub_test_support STATIC ${HUB_TEST_SUPPORT_SOURCES})
target_include_directories(hub_test_support PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(hub_test_support PUBLIC hub_core GTest::gtest GTest::gmock)
hub_configure_target(hub_test_support)

file(GLOB_RECURSE candidate_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
list(FILTER candidate_sources EXCLUDE REGEX "/(support|gui|fuzz|devservice)/")
hub_keep_sources_of_this_platform(candidate_sources)

# A test that speaks POSIX, runs a server of its own or signs tokens itself is left to the Linux build.
set(HUB_WINDOWS_TEST_SOURCES)
set(HUB_WINDOWS_SERVICE_TEST_SOURCES)
foreach(source IN LISTS candidate_sources)
    file(STRINGS "${source}" build_machine_only
         REGEX "#include [<\"]([A-Za-z]+/)*(DevCrypto|httplib|SelfSignedCertificate|ServiceFixture|unistd)\\.h|#include [<\"](platform/linux/|sys/)")
    file(STRINGS "${source}" uses_local_service
         REGEX "#include [<\"]([A-Za-z]+/)*(DevService|LocalService|RemoteService|DownloadFixture|PictureFixture|SampleCatalogue)\\.h")
    if(build_machine_only)
        continue()
    elseif(uses_local_service)
        list(APPEND HUB_WINDOWS_SERVICE_TEST_SOURCES "${source}")
    else()
        list(APPEND HUB_WINDOWS_TEST_SOURCES "${source}")
    endif()
endforeach()

add_executable(hub_tests ${HUB_WINDOWS_TEST_SOURCES})
target_link_libraries(hub_tests PRIVATE hub_test_support hub_ui)
target_compile_definitions(hub_tests PRIVATE
    HUB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HUB_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
# The launcher tests start this program (found next to the tests) to see the arguments it received;
# the window icon test binds the program's icon resource, so the tests carry it too.
add_executable(hub_argument_echo platform/windows-argument-echo.c)
target_link_libraries(hub_argument_echo PRIVATE shell32)
add_dependencies(hub_tests hub_argument_echo hub_windows_icon)
target_sources(hub_tests PRIVATE "${HUB_WINDOWS_ICON_SCRIPT}")
# A console program, so Wine shows what the tests print.
target_link_options(hub_tests PRIVATE -mconsole)
hub_configure_target(hub_tests)
# Listed when ctest runs, under the Wine prefix the test script prepares, not while building. They take turns
# among themselves: the platform tests share one desktop (the notification-area icon and its window, the
# single-instance pipe, keys under HKCU), while a test of the other executable may run beside them.
gtest_discover_tests(hub_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK windows_desktop)

# The tests that use the local service share the one running on the build machine (HUB_TEST_SERVICE_URL):
# each resets it as it starts, so they take turns under one lock while the rest run in parallel. They reach
# it through a client with the in-process service's interface.
add_executable(hub_service_tests ${HUB_WINDOWS_SERVICE_TEST_SOURCES}
    "${CMAKE_CURRENT_SOURCE_DIR}/support/windows/RemoteDevService.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/windows/PeakMemory.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/support/windows/DevDigest.cpp"
    "${CMAKE_SOURCE_DIR}/tools/devservice/DevFault.cpp"
    "${CMAKE_SOURCE_DIR}/tools/devservice/DevData.cpp"
    "${CMAKE_SOURCE_DIR}/tools/devservice/DevInstallers.cpp")
target_include_directories(hub_service_tests PRIVATE "${CMAKE_SOURCE_DIR}/tools/devservice")
target_link_libraries(hub_service_tests PRIVATE hub_test_support hub_ui psapi)
target_compile_definitions(hub_service_tests PRIVATE
    HUB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HUB_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
target_link_options(hub_service_tests PRIVATE -mconsole)
hub_configure_target(hub_service_tests)
gtest_discover_tests(hub_service_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK local_service)
