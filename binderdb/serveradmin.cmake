# The case database object's tests, server administration (the master database, the server look-ups), server
# database creation and the remote-access case, included by this folder's
# CMakeLists.txt after the library and its suites are defined.
target_sources(qvbinderdb PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/masterdb.cpp
)
target_link_libraries(qvbinderdb PRIVATE qv_registry)

if(TARGET qvbinderdb_enginetests)
  target_sources(qvbinderdb_enginetests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/serveradmin_engine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/binderdbobject_engine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/failingwrites_engine_test.cpp)
endif()
if(TARGET binderdb_tests)
  target_sources(binderdb_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/serveradmin_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/binderdbobject_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/failingwrites_test.cpp)
endif()
if(TARGET binderdb_server_tests)
  target_sources(binderdb_server_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/serveradmin_pg_test.cpp)
  target_link_libraries(binderdb_server_tests PRIVATE qv_registry qv_fs_testkit)
  add_dependencies(binderdb_server_tests binderdb_template)
  target_compile_definitions(binderdb_server_tests PRIVATE QV_CASE_TEMPLATE="${QV_CASE_TEMPLATE}"
    QV_CASE_SERVER_TEMPLATE="${QV_CASE_SERVER_TEMPLATE}")
endif()

# The remote-access case over the client's stand-in; its tests run against a
# fake remote access server over a case database and a folder (testsupport).
target_sources(qvbinderdb PRIVATE ${CMAKE_CURRENT_LIST_DIR}/rasbinderdb.cpp)
if(QV_BUILD_TESTS)
  add_library(qv_rasfake STATIC ${PROJECT_SOURCE_DIR}/testsupport/rasfake.cpp)
  target_compile_options(qv_rasfake PRIVATE ${QV_WARNINGS})
  target_include_directories(qv_rasfake PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(qv_rasfake PUBLIC qvbinderdb)
endif()
if(TARGET qvbinderdb_enginetests)
  target_sources(qvbinderdb_enginetests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/rasbinderdb_engine_test.cpp)
  target_link_libraries(qvbinderdb_enginetests PUBLIC qv_rasfake)
endif()
if(TARGET binderdb_tests)
  target_sources(binderdb_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/rasbinderdb_test.cpp)
  target_link_libraries(binderdb_tests PRIVATE qv_rasfake)
endif()
