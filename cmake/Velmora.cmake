# Helpers shared by every folder of the build.

# The top of the sources, also when another project (fuzz/) includes this file.
get_filename_component(VELMORA_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set_property(GLOBAL PROPERTY VELMORA_CORE_TARGETS "")

# --- Build speed ---
# A fresh build has to fit in a few minutes on two cores. These keep it there:
# - Qt's headers are parsed once per kind of target, not once per file: every library
#   and every test reuses one of three precompiled headers (velmora_pch_core: QtCore,
#   for the widget-free libraries; velmora_pch_ui: QtCore, QtGui and QtWidgets, for the
#   libraries of windows; velmora_pch_test: the same for the tests, built with their
#   optimisation level). A precompiled header is only reused by targets compiled with
#   the same flags.
# - The sources of a library, and the tests of a folder of tests/, are compiled a few at
#   a time in one translation unit (unity build; -DVELMORA_UNITY_BUILD=OFF compiles each
#   file alone). Names local to a file (anonymous namespaces, static functions) must then
#   differ across the files of a target: a helper two files need goes into a header they
#   share. A file that cannot share a translation unit is marked in its folder with
#   SKIP_UNITY_BUILD_INCLUSION.
# - The tests of a folder of tests/ are compiled as one target and linked into one
#   executable (tests_<folder>), and CTest still runs each test on its own (see
#   velmora_add_test).
# - Executables (programs, benchmarks, the tests' helper programs) reuse the precompiled
#   header too, and run moc only when a source of theirs needs it
#   (velmora_speed_up_executables, run once every target is known).
option(VELMORA_UNITY_BUILD "Compile the sources of each library and each folder of tests a few at a time" ON)
set(VELMORA_UNITY_BATCH 8)

# lld (or gold) links the large test executables several times faster than ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMORA_HAVE_LLD)
if(VELMORA_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
else()
  check_linker_flag(CXX -fuse-ld=gold VELMORA_HAVE_GOLD)
  if(VELMORA_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

# Executables are compiled as position-independent code like the libraries (-fPIC; they
# are still linked as position-independent executables), so that they can share the
# libraries' precompiled headers (see velmora_speed_up_executables).
set(CMAKE_CXX_COMPILE_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})

# ccache can cache compilations that use a precompiled header only with these allowances.
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
endif()

set(VELMORA_PCH_CORE
  <QtCore/QByteArray> <QtCore/QDate> <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile>
  <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QList> <QtCore/QLocale> <QtCore/QObject>
  <QtCore/QPointer> <QtCore/QRegularExpression> <QtCore/QString> <QtCore/QStringList>
  <QtCore/QVariant> <QtCore/QVector> <functional> <memory> <vector>)
set(VELMORA_PCH_UI ${VELMORA_PCH_CORE}
  <QtGui/QImage> <QtGui/QKeyEvent> <QtGui/QPainter> <QtGui/QScreen>
  <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QDialog> <QtWidgets/QHBoxLayout>
  <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QMessageBox>
  <QtWidgets/QPushButton> <QtWidgets/QStyle> <QtWidgets/QToolButton> <QtWidgets/QVBoxLayout>
  <QtWidgets/QWidget>)

# The donor of a precompiled header: built in the folder of its first user, so that it
# takes the same compile options.
function(velmora_pch_donor name type headers)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} ${type} ${VELMORA_ROOT}/cmake/Empty.cpp)
  # Only QtCore's definitions (QT_CORE_LIB): a precompiled header is refused by a file
  # compiled without a macro that was defined when the header was made, while a user's
  # further QT_*_LIB definitions do no harm. The other modules give their headers only.
  target_link_libraries(${name} PRIVATE Qt6::Core)
  foreach(module IN LISTS ARGN)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${name} PRIVATE ${${headers}})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

function(velmora_speed_up_library name pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${VELMORA_UNITY_BUILD}
    UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
  if(VELMORA_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a unity file every .cpp counts as an included file, so GCC would take a type of
    # an anonymous namespace used by the file's own class as a header's mistake.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
endfunction()

# A library that must stay free of widgets: it may use QtCore and QtGui only.
function(velmora_core_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${VELMORA_ROOT}/src)
  set_property(GLOBAL APPEND PROPERTY VELMORA_CORE_TARGETS ${name})
  velmora_pch_donor(velmora_pch_core STATIC VELMORA_PCH_CORE)
  velmora_speed_up_library(${name} velmora_pch_core)
endfunction()

# A library of windows and controls.
function(velmora_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${VELMORA_ROOT}/src)
  velmora_pch_donor(velmora_pch_ui STATIC VELMORA_PCH_UI Qt6::Widgets)
  velmora_speed_up_library(${name} velmora_pch_ui)
endfunction()

# Test code is compiled without optimisation (a third quicker to build than -O1): it runs
# once, and the libraries it drives stay optimised as they ship.
set(VELMORA_TEST_COMPILE_OPTIONS -O0)

# velmora_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [GUI] [DESKTOP])
# Every test runs with its data folder at VELMORA_TEST_DATA, offscreen; a DESKTOP test
# runs on a virtual screen of its own with a window manager and the Italian keyboard
# layout (tests/common/on-desktop.sh), for what only real windows show: placement,
# focus, Esc, dismissed boxes, keys as the layout types them. Those carry the label
# "desktop" (ctest -L desktop runs them alone).
#
# The tests of a folder of tests/ are compiled as one target, tests_<folder>_objects
# (one run of moc and one precompiled header for the folder, not one per test), and
# linked into tests_<folder>, the folder's one executable, whose main runs the test named
# on its command line (tests/common/TestMain.cpp). The test's own main, QTEST_MAIN or
# QTEST_GUILESS_MAIN as usual, becomes a function of its file registered under the
# file's name (tests/common/TestMain.h, part of the tests' precompiled header). What one
# test needs of its own goes through velmora_test_definitions (definitions for its
# sources) and velmora_test_depends (programs it runs, built with the executable).
# Build a folder's tests with `cmake --build build --target tests_<folder>`; CTest runs
# each test on its own, by name.
function(velmora_add_test)
  cmake_parse_arguments(T "GUI;DESKTOP" "NAME" "SOURCES;LIBS" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  set(exe tests_${folder})
  set(objects tests_${folder}_objects)
  if(NOT TARGET ${exe})
    if(NOT TARGET velmora_pch_test)
      velmora_pch_donor(velmora_pch_test OBJECT VELMORA_PCH_UI Qt6::Widgets)
      target_compile_options(velmora_pch_test PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
      target_precompile_headers(velmora_pch_test PRIVATE ${VELMORA_ROOT}/tests/common/TestMain.h)
    endif()
    add_library(${objects} OBJECT)
    target_link_libraries(${objects} PRIVATE Qt6::Test)
    target_include_directories(${objects} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${objects} PRIVATE
      VELMORA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
      VELMORA_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared"
      VELMORA_PROGRAM_DIR="${VELMORA_PROGRAM_DIR}")
    target_compile_options(${objects} PRIVATE ${VELMORA_TEST_COMPILE_OPTIONS})
    target_precompile_headers(${objects} REUSE_FROM velmora_pch_test)
    set_target_properties(${objects} PROPERTIES UNITY_BUILD ${VELMORA_UNITY_BUILD}
      UNITY_BUILD_BATCH_SIZE ${VELMORA_UNITY_BATCH})
    if(VELMORA_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${objects} PRIVATE -Wno-subobject-linkage)
    endif()
    add_executable(${exe} ${CMAKE_SOURCE_DIR}/tests/common/TestMain.cpp)
    target_link_libraries(${exe} PRIVATE Qt6::Core ${objects})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      AUTOMOC OFF)
  endif()

  # The name the executable knows the test by: its source file's, without the extension.
  set(key "")
  set(sources "")
  foreach(s IN LISTS T_SOURCES)
    get_filename_component(s ${s} ABSOLUTE)
    list(APPEND sources ${s})
    if(s MATCHES "\\.cpp$" AND NOT key)
      get_filename_component(key ${s} NAME_WE)
    endif()
  endforeach()
  get_property(keys GLOBAL PROPERTY VELMORA_TEST_KEYS_${folder})
  if(key IN_LIST keys)
    message(FATAL_ERROR "Due test di tests/${folder} hanno lo stesso nome di file: ${key}")
  endif()
  if(TARGET ${T_NAME})
    message(FATAL_ERROR "Due test si chiamano ${T_NAME}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMORA_TEST_KEYS_${folder} ${key})
  set_property(GLOBAL PROPERTY VELMORA_TEST_SOURCES_${T_NAME} ${sources})
  set_property(GLOBAL PROPERTY VELMORA_TEST_FOLDER_${T_NAME} ${folder})
  target_sources(${objects} PRIVATE ${sources})
  target_link_libraries(${objects} PRIVATE ${T_LIBS})

  # XDG_CONFIG_HOME and XDG_DATA_HOME keep whatever a test remembers or writes away
  # from the user's settings and data folder.
  set(env "LC_ALL=C.UTF-8;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data")
  if(T_DESKTOP)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/common/on-desktop.sh $<TARGET_FILE:${exe}> ${key})
    set_tests_properties(${T_NAME} PROPERTIES LABELS desktop ENVIRONMENT "${env}" TIMEOUT 300)
  else()
    add_test(NAME ${T_NAME} COMMAND ${exe} ${key})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${env}" TIMEOUT 300)
  endif()
endfunction()

# velmora_test_definitions(name DEFINITION ...): preprocessor definitions for one test's
# sources only.
function(velmora_test_definitions name)
  get_property(sources GLOBAL PROPERTY VELMORA_TEST_SOURCES_${name})
  get_property(folder GLOBAL PROPERTY VELMORA_TEST_FOLDER_${name})
  if(NOT folder)
    message(FATAL_ERROR "Nessun test si chiama ${name}")
  endif()
  set_property(SOURCE ${sources} TARGET_DIRECTORY tests_${folder}_objects APPEND PROPERTY
    COMPILE_DEFINITIONS ${ARGN})
endfunction()

# velmora_test_depends(name target ...): targets a test runs (programs, data files), built
# before its folder's executable.
function(velmora_test_depends name)
  get_property(folder GLOBAL PROPERTY VELMORA_TEST_FOLDER_${name})
  if(NOT folder)
    message(FATAL_ERROR "Nessun test si chiama ${name}")
  endif()
  add_dependencies(tests_${folder} ${ARGN})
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

# Gives every executable under `dir` the precompiled header of its kind (with windows when
# it reaches QtWidgets) and turns moc off for those whose sources declare no Qt object.
function(velmora_speed_up_executables dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(cxx FALSE)
    set(moc FALSE)
    foreach(s IN LISTS sources)
      if(NOT s MATCHES "\\.(cpp|h)$")
        continue()
      endif()
      if(s MATCHES "\\.cpp$")
        set(cxx TRUE)
      endif()
      if(NOT IS_ABSOLUTE ${s})
        set(s ${source_dir}/${s})
      endif()
      file(STRINGS ${s} declared REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(declared)
        set(moc TRUE)
      endif()
    endforeach()
    if(NOT cxx)
      continue()
    endif()
    if(NOT moc)
      set_target_properties(${t} PROPERTIES AUTOMOC OFF)
    endif()
    set(reached "")
    velmora_collect_links(${t} reached)
    if("Qt6::Widgets" IN_LIST reached OR "Qt::Widgets" IN_LIST reached)
      target_precompile_headers(${t} REUSE_FROM velmora_pch_ui)
    else()
      target_precompile_headers(${t} REUSE_FROM velmora_pch_core)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d IN LISTS subdirs)
    velmora_speed_up_executables(${d})
  endforeach()
endfunction()
