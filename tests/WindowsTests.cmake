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

# A test that starts the local service in-process, or speaks POSIX, is left to the Linux build.
set(HUB_WINDOWS_TEST_SOURCES)
foreach(source IN LISTS candidate_sources)
    file(STRINGS "${source}" build_machine_only
         REGEX "#include [<\"](DevService\\.h|httplib\\.h|support/LocalService\\.h|support/SelfSignedCertificate\\.h|ServiceFixture\\.h|DownloadFixture\\.h|PictureFixture\\.h|SampleCatalogue\\.h|platform/linux/|unistd\\.h|sys/)")
    if(NOT build_machine_only)
        list(APPEND HUB_WINDOWS_TEST_SOURCES "${source}")
    endif()
endforeach()

add_executable(hub_tests ${HUB_WINDOWS_TEST_SOURCES})
target_link_libraries(hub_tests PRIVATE hub_test_support hub_ui)
target_compile_definitions(hub_tests PRIVATE
    HUB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    HUB_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
# A console program, so Wine shows what the tests print.
target_link_options(hub_tests PRIVATE -mconsole)
hub_configure_target(hub_tests)
# Listed when ctest runs, under the Wine prefix the test script prepares, not while building.
gtest_discover_tests(hub_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)
