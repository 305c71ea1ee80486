# Asio and Beast are compiled once per program, in tavrin::boost_net
# (core/boost_net), instead of once in every file that uses them. Each file
# that includes Asio or Beast is named with tavrin_use_boost_net() and then
# sees the same switches as the library. A file left header-only would give
# its program a second copy of Asio's error categories (whether
# `ec == net::error::eof` holds would then depend on inlining), so
# tavrin_check_boost_net_users() stops the configuration when a built file
# includes them (itself or through a header of the project) unnamed.
set(TAVRIN_BOOST_NET_DEFINITIONS BOOST_ASIO_SEPARATE_COMPILATION BOOST_BEAST_SEPARATE_COMPILATION)

function(tavrin_use_boost_net target)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY
      COMPILE_DEFINITIONS ${TAVRIN_BOOST_NET_DEFINITIONS})
    set_property(GLOBAL APPEND PROPERTY TAVRIN_BOOST_NET_USERS "${path}")
  endforeach()
  target_link_libraries(${target} PRIVATE tavrin::boost_net)
endfunction()

function(tavrin_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tavrin_collect_targets("${subdir}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tavrin_check_boost_net_users)
  set(include_pattern "#[ \t]*include[ \t]*<boost/(asio|beast)")
  # Project headers that include Asio or Beast make their includers users too.
  file(GLOB_RECURSE headers "${PROJECT_SOURCE_DIR}/core/*.hpp" "${PROJECT_SOURCE_DIR}/tests/*.hpp"
    "${PROJECT_SOURCE_DIR}/bench/*.hpp")
  set(header_names "")
  foreach(header IN LISTS headers)
    file(STRINGS "${header}" hits REGEX "${include_pattern}")
    if(hits)
      get_filename_component(name "${header}" NAME)
      list(APPEND header_names "${name}")
    endif()
  endforeach()
  list(JOIN header_names "|" header_alternatives)
  string(REPLACE "." "\\." header_alternatives "${header_alternatives}")
  if(header_alternatives)
    string(APPEND include_pattern "|#[ \t]*include[ \t]*\"[^\"]*(${header_alternatives})\"")
  endif()

  get_property(users GLOBAL PROPERTY TAVRIN_BOOST_NET_USERS)
  tavrin_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY" OR target STREQUAL "tavrin_boost_net")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
      if(NOT EXISTS "${path}" OR NOT path MATCHES "^${PROJECT_SOURCE_DIR}/")
        continue()
      endif()
      file(STRINGS "${path}" hits REGEX "${include_pattern}")
      if(hits AND NOT path IN_LIST users)
        message(FATAL_ERROR "${path} includes Asio or Beast: name it with tavrin_use_boost_net() "
          "(cmake/TavrinBoostNet.cmake)")
      endif()
    endforeach()
  endforeach()
endfunction()
