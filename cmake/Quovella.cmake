# Helpers shared by every subsystem's CMakeLists.txt.

# qv_library(name SOURCES...): a static, position-independent subsystem library.
function(qv_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${QV_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# qv_case_library_exports(archive): the archive's classes marked for the
# case library's host are exported by libdossel.so alone (the shared library
# with QV_CASE_LIBRARY_EXPORTS set); every other shared library that links
# the archive makes its symbols local, so that its export list stays its own
# and a host never reaches a second copy of a marked class.
function(qv_case_library_exports archive)
  set(shared "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>")
  set(exporter "$<BOOL:$<TARGET_PROPERTY:QV_CASE_LIBRARY_EXPORTS>>")
  target_link_options(${archive} INTERFACE
    "$<$<AND:${shared},$<NOT:${exporter}>>:-Wl,--exclude-libs,$<TARGET_FILE_NAME:${archive}>>")
endfunction()

# The test sources' own code is not optimised: at -O2 the optimiser takes
# three quarters of a test file's compile time, and the code under test keeps
# the build type's flags in its libraries.
set(QV_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation flag of the test sources")
# Line tables only: a failing test's backtrace and a debugger's stepping keep
# their lines, while full debug information of the test sources' GoogleTest
# expansions took a third of their compile time. The code under test keeps
# the build type's.
set(QV_TEST_DEBUG -g1 CACHE STRING "Debug information flag of the test sources")
# A suite's sources are compiled a few at a time in one unit: each unit
# loads the precompiled header once, a second or two of processor time per
# source saved. The sources' own anonymous namespaces then share a unit, so
# their helpers' names differ from file to file (or live in testsupport/),
# and GCC's warning about a type of the anonymous namespace as a base in an
# included file does not apply.
set(QV_TEST_UNITY_BATCH 8 CACHE STRING "Test sources compiled in one unit")
# The program's libraries compile a few sources in one unit as well (g++
# builds; see qv_product_units): the headers they share are parsed once a unit.
# Fewer than the tests', so that touching one source recompiles little.
set(QV_PRODUCT_UNITY_BATCH 4 CACHE STRING "Program sources compiled in one unit")
# -fPIC, as Qt asks of the code that uses it: every suite, whether or not its
# libraries bring Qt, then agrees with the owner of its precompiled header.
set(QV_TEST_OPTIONS ${QV_WARNINGS} ${QV_TEST_OPTIMIZE} ${QV_TEST_DEBUG} -fPIC)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QV_TEST_OPTIONS -Wno-subobject-linkage)
endif()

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
  <boost/signals2/signal.hpp> <boost/signals2/shared_connection_block.hpp>
)

# The Qt widget headers most of the program's window sources take, compiled
# once for every library that links the widgets (qv_product_units below).
set(QV_QT_PCH_HEADERS
  <QWidget> <QAbstractScrollArea> <QPainter> <QPaintEvent> <QTransform>
  <QPointer> <QDialog> <QImage> <QToolBar> <QApplication> <QComboBox>
  <QLineEdit> <QLabel> <QVBoxLayout> <QMenu> <QPushButton> <QTreeWidget>
  <QMainWindow> <QMessageBox>
  <algorithm> <functional> <map> <memory> <string> <vector>
)
# The standard headers the other libraries' sources take most, directly or
# through the program's own headers.
set(QV_STD_PCH_HEADERS
  <algorithm> <atomic> <cerrno> <climits> <cstdio> <cstdlib> <cstring>
  <functional> <limits> <map> <memory> <mutex> <new> <string> <utility>
  <vector> <fcntl.h> <sys/stat.h> <unistd.h>
)

# qv_test_setup(target): the flags and the precompiled header of every test
# executable, those qv_test makes and the server suites. After the target's
# libraries are linked: a suite that links the Qt test support or Qt itself
# takes the GUI set.
function(qv_test_setup name)
  target_compile_options(${name} PRIVATE ${QV_TEST_OPTIONS})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_TEST_UNITY_BATCH})
  get_target_property(libs ${name} LINK_LIBRARIES)
  if(libs MATCHES "qv_testsupport_qt|Qt6::")
    target_precompile_headers(${name} REUSE_FROM qv_test_qt_pch)
  else()
    target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  endif()
endfunction()

# Every server fixture's start, stop and exec go through this wrapper: it
# gives each ctest run a record folder of its own, so that two runs in one
# build tree each have their own server.
set(QV_FIXTURE_RUN ${PROJECT_SOURCE_DIR}/testsupport/fixture_run.sh)

# The leak checker's settings for a suite that reaches libraries whose own
# allocations fuzz/lsan.supp names by module (sanitizer builds only), as a
# test's ENVIRONMENT_MODIFICATION: the full unwinder, so that a leak's stack
# shows those libraries' frames (the fast one stops at the first frame built
# without frame pointers). It sets the LSAN_OPTIONS that `make asan`
# exports, so it names the suppressions as well.
set(QV_TEST_FULL_UNWIND "")
if(QV_SANITIZE)
  set(QV_TEST_FULL_UNWIND
      "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0")
endif()

# qv_test(name LIBS lib... SOURCES file... [LABELS label...] [FULL_UNWIND]
#         [LSAN_SUPPRESSIONS file]): one GoogleTest executable per library,
# registered with CTest case by case; FULL_UNWIND for a suite whose
# libraries leak what fuzz/lsan.supp names. LSAN_SUPPRESSIONS (with
# FULL_UNWIND) adds the suite's own entries to those of fuzz/lsan.supp, for
# a leak that can only be named too broadly to hold for every suite.
function(qv_test name)
  cmake_parse_arguments(T "FULL_UNWIND" "LSAN_SUPPRESSIONS" "LIBS;SOURCES;LABELS" ${ARGN})
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  qv_test_setup(${name})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  set(unwind "")
  if(T_FULL_UNWIND AND QV_TEST_FULL_UNWIND)
    set(unwind ENVIRONMENT_MODIFICATION "${QV_TEST_FULL_UNWIND}")
    if(T_LSAN_SUPPRESSIONS)
      # The sanitizer's options name one file: the common entries and the suite's.
      set(common ${PROJECT_SOURCE_DIR}/fuzz/lsan.supp)
      set(own ${CMAKE_CURRENT_SOURCE_DIR}/${T_LSAN_SUPPRESSIONS})
      set(joined ${CMAKE_CURRENT_BINARY_DIR}/${name}_lsan.supp)
      file(READ ${common} common_text)
      file(READ ${own} own_text)
      file(WRITE ${joined} "${common_text}${own_text}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${common} ${own})
      string(REPLACE "${common}" "${joined}" full_unwind "${QV_TEST_FULL_UNWIND}")
      set(unwind ENVIRONMENT_MODIFICATION "${full_unwind}")
    endif()
  endif()
  # Tests never write into the user's own log, settings or data. The
  # folders come in through `env` before the suite, where the cases are
  # listed and where each runs: gtest_discover_tests keeps only the first
  # entry of a property's list, so an ENVIRONMENT of three would set one.
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR env
    XDG_STATE_HOME=${CMAKE_BINARY_DIR}/test-home/state
    XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config
    XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/data)
  # The cases are listed when ctest runs, not after every link.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests
    PROPERTIES LABELS "${T_LABELS}"
      ${unwind}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# qv_product_units(): every library of the program compiles its sources a few
# to a unit and reuses one of two precompiled headers, built with the
# libraries' own flags: the Qt widgets' for those that link them, the
# standard library's for the rest. Called last, when every target is known.
# g++ only: clang refuses a precompiled header when any definition on the
# command line differs, and the libraries' definitions do (their Qt
# modules); the clang builds (fuzzing) compile each source alone, which also
# keeps every source's own includes complete.
function(qv_product_units)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qv_pch_owner.cpp
    CONTENT "// The owner of a precompiled header: no code of its own.\n")
  add_library(qv_qt_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/qv_pch_owner.cpp)
  target_compile_options(qv_qt_pch PRIVATE ${QV_WARNINGS})
  target_link_libraries(qv_qt_pch PRIVATE Qt6::Widgets)
  target_precompile_headers(qv_qt_pch PRIVATE ${QV_QT_PCH_HEADERS})
  add_library(qv_std_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/qv_pch_owner.cpp)
  target_compile_options(qv_std_pch PRIVATE ${QV_WARNINGS})
  target_precompile_headers(qv_std_pch PRIVATE ${QV_STD_PCH_HEADERS})
  # g++ 12 does not keep the standard library's own "#pragma GCC diagnostic"
  # in a precompiled header, so the optimiser's warnings that libstdc++ turns
  # off around its string copies come back in every source that inlines them.
  set(off "")
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set(off -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
  qv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC|OBJECT)_LIBRARY$" OR t MATCHES "^qv_(qt|std)_pch$")
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(options ${t} COMPILE_OPTIONS)
    # Test kits and the fuzz replay take GoogleTest or the suites' flags:
    # not these headers.
    if(links MATCHES "GTest::" OR own OR reused OR "${QV_TEST_OPTIMIZE}" IN_LIST options)
      continue()
    endif()
    # In a unit every source is an included file, so GCC's warning about a
    # type of the anonymous namespace as a member's type does not apply.
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QV_PRODUCT_UNITY_BATCH})
    target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
    if(links MATCHES "Qt6::Widgets")
      target_precompile_headers(${t} REUSE_FROM qv_qt_pch)
    else()
      target_precompile_headers(${t} REUSE_FROM qv_std_pch)
    endif()
    target_compile_options(${t} PRIVATE ${off})
  endforeach()
endfunction()
