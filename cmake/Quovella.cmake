# Helpers shared by every subsystem's CMakeLists.txt.

# qv_library(name SOURCES...): a static, position-independent subsystem library.
function(qv_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The test sources' own code is not optimised: at -O2 the optimiser takes
# three quarters of a test file's compile time, and the code under test keeps
# the build type's flags in its libraries.
set(QV_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation flag of the test sources")
# -fPIC, as Qt asks of the code that uses it: every suite, whether or not its
# libraries bring Qt, then agrees with the owner of its precompiled header.
set(QV_TEST_OPTIONS ${QV_WARNINGS} ${QV_TEST_OPTIMIZE} -fPIC)

# Headers every test source takes, compiled once for all suites; the GUI
# suites' set adds the Qt widgets. Their owners (testsupport/) are
# executables built with the suites' own flags, so that each suite can reuse
# the compiled header.
set(QV_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <cerrno> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <set> <sstream> <string> <vector>
  <sys/stat.h> <unistd.h>
)
set(QV_TEST_QT_PCH_HEADERS
  <QApplication> <QWidget> <QDialog> <QMessageBox> <QPushButton> <QLineEdit>
  <QLabel> <QComboBox> <QCheckBox> <QListWidget> <QMenu> <QPainter> <QImage>
  <QMouseEvent> <QTimer>
)

# qv_test_setup(target): the flags and the precompiled header of every test
# executable, those qv_test makes and the server suites. After the target's
# libraries are linked: a suite that links the Qt test support or Qt itself
# takes the GUI set.
function(qv_test_setup name)
  target_compile_options(${name} PRIVATE ${QV_TEST_OPTIONS})
  get_target_property(libs ${name} LINK_LIBRARIES)
  if(libs MATCHES "qv_testsupport_qt|Qt6::")
    target_precompile_headers(${name} REUSE_FROM qv_test_qt_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  endif()
endfunction()

# qv_test(name LIBS lib... SOURCES file... [LABELS label...]): one GoogleTest
# executable per library, registered with CTest case by case.
function(qv_test name)
  cmake_parse_arguments(T "" "" "LIBS;SOURCES;LABELS" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  qv_test_setup(${name})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # The cases are listed when ctest runs, not after every link.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    PROPERTIES LABELS "${T_LABELS}"
      # Tests never write into the user's own log or settings.
      ENVIRONMENT "XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-home/state;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()
