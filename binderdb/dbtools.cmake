# The server tools, stored logins, partial dates and content locks of the
# case database, included by this folder's CMakeLists.txt after the library
# and its suites are defined.
target_sources(qvbinderdb PRIVATE
  # console tools and server instances
  ${CMAKE_CURRENT_LIST_DIR}/processtether.cpp
  ${CMAKE_CURRENT_LIST_DIR}/execconsoleprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlcmdexe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sqlserverinstancefinder.cpp
  # stored logins
  ${CMAKE_CURRENT_LIST_DIR}/sqlsvrpasswordmgmt.cpp
  # partial dates
  ${CMAKE_CURRENT_LIST_DIR}/partialdates.cpp
  # content locks
  ${CMAKE_CURRENT_LIST_DIR}/contentdatalock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/contentdatalocktxfile.cpp
)
target_link_libraries(qvbinderdb PUBLIC qvutildb qvutil qvfc basalt qvtranscript)
target_link_libraries(qvbinderdb PRIVATE qv_spawn qv_ado)

# The content locks' tests run on both engines (the engine test table).
if(TARGET qvbinderdb_enginetests)
  target_sources(qvbinderdb_enginetests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests/contentdatalock_engine_test.cpp)
  # the lock of an open transcript file reads a fixture transcript (its
  # objects go into the suites themselves)
  target_link_libraries(qvbinderdb_enginetests PUBLIC qv_ptxfixture)
  target_link_libraries(binderdb_tests PRIVATE qv_ptxfixture)
  target_link_libraries(binderdb_server_tests PRIVATE qv_ptxfixture)
endif()

if(TARGET binderdb_tests)
  target_sources(binderdb_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/tests/consoletools_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/storedlogins_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/partialdates_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/contentlock_remote_test.cpp
  )
  target_link_libraries(binderdb_tests PRIVATE qv_registry qv_spawn qv_testsupport)
endif()
if(TARGET binderdb_server_tests)
  target_sources(binderdb_server_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/tests/consoletools_pg_test.cpp
  )
endif()
