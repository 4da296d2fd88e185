# The case database object's tests, server administration (the master database, the server look-ups), server
# database creation and the remote-access case, included by this folder's
# CMakeLists.txt after the library and its suites are defined.
target_sources(qvbinderdb PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/masterdb.cpp
)
target_link_libraries(qvbinderdb PRIVATE qv_registry)

if(TARGET qvbinderdb_enginetests)
  target_sources(qvbinderdb_enginetests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/serveradmin_engine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/binderdbobject_engine_test.cpp)
endif()
if(TARGET binderdb_tests)
  target_sources(binderdb_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/serveradmin_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/binderdbobject_test.cpp)
endif()
if(TARGET binderdb_server_tests)
  target_sources(binderdb_server_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/serveradmin_pg_test.cpp)
  target_link_libraries(binderdb_server_tests PRIVATE qv_registry)
endif()
