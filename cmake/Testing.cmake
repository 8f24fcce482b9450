# tessaline_add_test(<name> SOURCES <files…> [LIBS <targets…>] [VOLUME] [GUI])
#
# Builds one GoogleTest executable and registers it with CTest as one test.
#   VOLUME  the test needs an NTFS volume. Natively the tests mount their own (tests/support);
#           under Wine, which cannot mount anything, the CTest fixture ntfs_volume mounts one
#           before and unmounts it after, and passes its mount point in TESSALINE_TEST_VOLUME.
#   GUI     the test opens real windows: under Wine it runs inside Xvfb.
# Windows test executables run under Wine through CMAKE_CROSSCOMPILING_EMULATOR.
#
# Each test program writes GoogleTest's XML report to <build>/test-reports/<name>.xml (through
# GTEST_OUTPUT, which Wine passes on as well); tools/test counts the cases from those reports. The
# label "gtest" tells tools/test that a report must exist, so a program that died before writing
# one counts as failed instead of vanishing from the count.
function(tessaline_add_test name)
  cmake_parse_arguments(T "VOLUME;GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set(report ${CMAKE_BINARY_DIR}/test-reports/${name}.xml)
  if(WIN32)
    set(report "Z:${report}")
  endif()
  set(env "GTEST_OUTPUT=xml:${report}")
  set(fixtures "")
  if(WIN32)
    list(APPEND env "WINEPREFIX=${TESSALINE_WINEPREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml=")
    list(APPEND fixtures wine_prefix)
    if(T_VOLUME)
      list(APPEND env "TESSALINE_TEST_VOLUME=${CMAKE_BINARY_DIR}/test-volume/mnt")
      list(APPEND fixtures ntfs_volume)
      set_property(TEST ${name} PROPERTY RESOURCE_LOCK ntfs_volume)
    endif()
    if(T_GUI)
      set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK xvfb)
    endif()
  endif()
  if(T_GUI AND NOT WIN32)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_property(TEST ${name} PROPERTY ENVIRONMENT "${env}")
  set_property(TEST ${name} PROPERTY FIXTURES_REQUIRED "${fixtures}")
  set_property(TEST ${name} PROPERTY TIMEOUT 900)
  set_property(TEST ${name} PROPERTY LABELS gtest)
endfunction()
