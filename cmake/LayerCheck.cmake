# The layers held by the build, checked by ravo_check_layers() on the link graph (what a
# target links directly or through other libraries); a broken rule stops the configuration
# with the path named.
#
# 1. A library that must run without a QApplication links no widgets: no such library
#    reaches Qt6::Widgets.
#
# 2. Each folder is a layer and links only within itself and the layers below it (an allow-list per layer):
#      src/platform           platform only
#      schema                 platform
#      src/shared             schema, platform
#      src/<program>          its own folder, shared, schema, platform
#    Third-party and imported libraries and the build's helpers (targets outside these
#    folders) may be linked from any layer. So no target of a program (its core, its crash
#    build, its forms, its executable) reaches another program's library: what several
#    programs use lives in src/shared or src/platform.
#
# Rule 1 checks every library whose name ends in _core or carries _core_ (a program's core and
# its crash-test build), every test program named test_…_core (the tests of a core run
# without a QApplication, so they link the core alone), the libraries listed in
# RAVO_WIDGET_FREE_LIBRARIES and those named in the cache variable RAVO_CHECK_WIDGET_FREE
# (-DRAVO_CHECK_WIDGET_FREE=a;b).

set(RAVO_WIDGET_FREE_LIBRARIES
    platform_vb platform_dao platform_win_base platform_sheet platform_lha platform_comm
    platform_mailbox ravo_shared_core ravo_schema)
set(RAVO_CHECK_WIDGET_FREE "" CACHE STRING "More libraries to hold to the widget-free layer")

# Rule 2: the layers each layer may link besides itself; a folder of src/ not named here is a
# program's and may link RAVO_LAYERS_BELOW_PROGRAM.
set(RAVO_LAYERS_BELOW_platform "")
set(RAVO_LAYERS_BELOW_schema platform)
set(RAVO_LAYERS_BELOW_shared schema platform)
set(RAVO_LAYERS_BELOW_PROGRAM shared schema platform)
# The folder that holds schema/ and src/ (the tests of the check point it elsewhere).
if(NOT RAVO_LAYER_ROOT)
  set(RAVO_LAYER_ROOT "${PROJECT_SOURCE_DIR}")
endif()

# The targets defined in dir and in its subfolders, into the variable out.
function(_ravo_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _ravo_targets_below("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets that target links directly (its own link libraries and those it hands on),
# with generator expressions reduced to the names inside them, into the variable out.
function(_ravo_direct_links target out)
  set(items)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} LINK_LIBRARIES)
    if(own)
      list(APPEND items ${own})
    endif()
  endif()
  get_target_property(handed ${target} INTERFACE_LINK_LIBRARIES)
  if(handed)
    list(APPEND items ${handed})
  endif()
  set(links)
  foreach(item IN LISTS items)
    # $<LINK_ONLY:x> and $<$<condition>:x> link x (a conditional link counts as made).
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    string(REGEX REPLACE "^\\$<\\$<[^>]*>:(.*)>$" "\\1" item "${item}")
    if(item AND NOT item MATCHES "^\\$<" AND TARGET "${item}")
      get_target_property(aliased "${item}" ALIASED_TARGET)
      if(aliased)
        set(item ${aliased})
      endif()
      list(APPEND links ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The shortest link path from root to the first target for which the command `predicate`
# (called as predicate(target result_variable)) answers true ("a -> b -> c"), or "" when there
# is none, into the variable out.
function(_ravo_find_link_path root predicate out)
  set(queue ${root})
  set(seen ${root})
  set(found "")
  while(queue)
    list(POP_FRONT queue current)
    _ravo_direct_links(${current} links)
    foreach(next IN LISTS links)
      if(next IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${next})
      string(MAKE_C_IDENTIFIER "${next}" key)
      set(parent_of_${key} ${current})
      cmake_language(CALL ${predicate} ${next} hit)
      if(hit)
        set(found ${next})
        break()
      endif()
      list(APPEND queue ${next})
    endforeach()
    if(found)
      break()
    endif()
  endwhile()
  if(NOT found)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(path ${found})
  set(step ${found})
  while(NOT step STREQUAL root)
    string(MAKE_C_IDENTIFIER "${step}" key)
    set(step ${parent_of_${key}})
    list(PREPEND path ${step})
  endwhile()
  list(JOIN path " -> " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_ravo_is_forbidden target out)
  if(target STREQUAL _ravo_forbidden)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The link path from root to forbidden ("a -> b -> forbidden"), or "" when there is none,
# into the variable out.
function(ravo_link_path root forbidden out)
  set(_ravo_forbidden ${forbidden})
  _ravo_find_link_path(${root} _ravo_is_forbidden path)
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# The layer of a target into the variable out: platform, schema, shared or the program's
# folder name below src/; "" for imported targets and those defined elsewhere.
function(_ravo_layer_of target out)
  set(layer "")
  get_target_property(imported ${target} IMPORTED)
  if(NOT imported)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH rel "${RAVO_LAYER_ROOT}" "${dir}")
    if(rel MATCHES "^src/([^/]+)")
      set(layer ${CMAKE_MATCH_1})
    elseif(rel MATCHES "^schema(/|$)")
      set(layer schema)
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Whether a target of layer from may link a target of layer to, into the variable out.
function(_ravo_layer_allows from to out)
  set(allowed TRUE)
  if(NOT to STREQUAL "" AND NOT to STREQUAL from)
    if(DEFINED RAVO_LAYERS_BELOW_${from})
      set(below ${RAVO_LAYERS_BELOW_${from}})
    else()
      set(below ${RAVO_LAYERS_BELOW_PROGRAM})
    endif()
    if(NOT to IN_LIST below)
      set(allowed FALSE)
    endif()
  endif()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

function(_ravo_is_above_layer target out)
  _ravo_layer_of(${target} layer)
  _ravo_layer_allows("${_ravo_root_layer}" "${layer}" allowed)
  if(allowed)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The folder of a layer as the messages name it.
function(_ravo_layer_folder layer out)
  if(layer STREQUAL "schema")
    set(${out} schema PARENT_SCOPE)
  else()
    set(${out} src/${layer} PARENT_SCOPE)
  endif()
endfunction()

# Rule 2: stops the configuration when a target of a layer reaches a layer it may not link.
function(_ravo_check_folder_layers all)
  set(checked 0)
  set(failures)
  foreach(target IN LISTS all)
    _ravo_layer_of(${target} _ravo_root_layer)
    if(_ravo_root_layer STREQUAL "")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    _ravo_find_link_path(${target} _ravo_is_above_layer path)
    if(path)
      string(REGEX REPLACE ".* -> " "" reached "${path}")
      _ravo_layer_of(${reached} reached_layer)
      _ravo_layer_folder(${_ravo_root_layer} from)
      _ravo_layer_folder(${reached_layer} to)
      list(APPEND failures "  ${target} in ${from} reaches ${reached} in ${to}: ${path}")
    endif()
  endforeach()
  if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "Libraries link a layer that is not below them (a program links only its own folder, "
                        "src/shared, schema and src/platform; src/shared links schema and src/platform; "
                        "schema links src/platform):\n${text}\n"
                        "Move what several programs use down into src/shared or src/platform.")
  endif()
  message(STATUS "Layer check: ${checked} targets of src/ and schema link only within their layer and below it")
endfunction()

# Rule 1: stops the configuration when a core or a listed widget-free library reaches
# Qt6::Widgets.
function(_ravo_check_widget_free all)
  if(NOT TARGET Qt6::Widgets)
    return()
  endif()
  set(checked)
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "LIBRARY$" AND target MATCHES "_core$|_core_")
      list(APPEND checked ${target})
    elseif(type STREQUAL "EXECUTABLE" AND target MATCHES "^test_.*_core$")
      list(APPEND checked ${target})
    endif()
  endforeach()
  foreach(target IN LISTS RAVO_WIDGET_FREE_LIBRARIES RAVO_CHECK_WIDGET_FREE)
    if(TARGET ${target})
      list(APPEND checked ${target})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES checked)
  set(failures)
  foreach(target IN LISTS checked)
    ravo_link_path(${target} Qt6::Widgets path)
    if(path)
      list(APPEND failures "  ${target} reaches Qt6::Widgets: ${path}")
    endif()
  endforeach()
  if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "Libraries and core tests that must run without a QApplication link widgets:\n${text}\n"
                        "Link the widget-free library instead (platform_win_base, ravo_shared_core, "
                        "platform_sheet) or move the code that needs widgets out of the core.")
  endif()
  list(LENGTH checked n)
  message(STATUS "Layer check: Qt6::Widgets reached from none of ${n} widget-free libraries and core tests")
endfunction()

# Checks both rules on every target of the project.
function(ravo_check_layers)
  _ravo_targets_below("${PROJECT_SOURCE_DIR}" all)
  _ravo_check_widget_free("${all}")
  _ravo_check_folder_layers("${all}")
endfunction()
