# qv_write_link_graph(file): every target of the build, one line each, for
# scripts/check-link-graph:
#   target <TAB> type <TAB> source folder <TAB> links (;) <TAB> sources (;)
# The links are the declared ones (LINK_LIBRARIES, and for an interface
# library INTERFACE_LINK_LIBRARIES); the check follows them to the closure.

function(qv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    qv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qv_write_link_graph file)
  qv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(text "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
      set(sources "")
    else()
      get_target_property(links ${t} LINK_LIBRARIES)
      get_target_property(sources ${t} SOURCES)
    endif()
    if(NOT links)
      set(links "")
    endif()
    if(NOT sources)
      set(sources "")
    endif()
    # Generator expressions (LINK_ONLY and the like) stay as written; the
    # check takes the names out of them.
    string(REPLACE "\t" " " links "${links}")
    string(APPEND text "${t}\t${type}\t${dir}\t${links}\t${sources}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()
