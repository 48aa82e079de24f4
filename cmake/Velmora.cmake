# Helpers shared by every folder of the build.

set_property(GLOBAL PROPERTY VELMORA_CORE_TARGETS "")

# A library that must stay free of widgets: it may use QtCore and QtGui only.
function(velmora_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  set_property(GLOBAL APPEND PROPERTY VELMORA_CORE_TARGETS ${name})
endfunction()

# A library of windows and controls.
function(velmora_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# velmora_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [GUI] [DESKTOP])
# Every test runs with its data folder at VELMORA_TEST_DATA, offscreen; a DESKTOP test
# runs on a virtual screen of its own with a window manager and the Italian keyboard
# layout (tests/common/on-desktop.sh), for what only real windows show: placement,
# focus, Esc, dismissed boxes, keys as the layout types them. Those carry the label
# "desktop" (ctest -L desktop runs them alone).
function(velmora_add_test)
  cmake_parse_arguments(T "GUI;DESKTOP" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    VELMORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    VELMORA_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared"
    VELMORA_PROGRAM_DIR="${VELMORA_PROGRAM_DIR}")
  # XDG_CONFIG_HOME and XDG_DATA_HOME keep whatever a test remembers or writes away
  # from the user's settings and data folder.
  set(env "LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
  if(T_DESKTOP)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/common/on-desktop.sh $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME} PROPERTIES LABELS desktop ENVIRONMENT "${env}" TIMEOUT 300)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${env}" TIMEOUT 300)
  endif()
endfunction()

# Collects into out_var every library that target reaches, through the project's own
# libraries too.
function(velmora_collect_links target out_var)
  set(seen ${${out_var}})
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(l IN LISTS libs ilibs)
    if(NOT l OR l MATCHES "-NOTFOUND$" OR l IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${l})
    if(TARGET ${l})
      get_target_property(imported ${l} IMPORTED)
      if(NOT imported)
        velmora_collect_links(${l} seen)
      endif()
    endif()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configuration when a widget-free library reaches Widgets or PrintSupport,
# directly or through another of the project's libraries.
function(velmora_check_core_targets)
  get_property(targets GLOBAL PROPERTY VELMORA_CORE_TARGETS)
  foreach(t IN LISTS targets)
    set(reached "")
    velmora_collect_links(${t} reached)
    foreach(l IN LISTS reached)
      if(l MATCHES "Qt6?::(Widgets|PrintSupport)")
        message(FATAL_ERROR "La libreria ${t} non deve usare ${l}")
      endif()
    endforeach()
  endforeach()
endfunction()
