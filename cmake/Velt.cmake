# Helpers shared by every module's CMakeLists.txt.

# ccache takes a compile that loads a precompiled header only when told to
# ignore the header's time stamps.
function(velt_pch_ccache target)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# velt_shared_pch(OWNER HEADERS... USERS TARGETS...) : OWNER precompiles the
# headers and each of USERS that exists loads OWNER's instead of parsing them.
function(velt_shared_pch owner)
  cmake_parse_arguments(ARG "" "" "USERS" ${ARGN})
  target_precompile_headers(${owner} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  # GCC refuses the header in a compile without every macro it was built
  # with, and a shared library's own OWNER_EXPORTS is one; nothing uses it.
  set_target_properties(${owner} PROPERTIES DEFINE_SYMBOL "")
  velt_pch_ccache(${owner})
  get_target_property(visibility ${owner} CXX_VISIBILITY_PRESET)
  foreach(user ${ARG_USERS})
    if(TARGET ${user})
      get_target_property(user_visibility ${user} CXX_VISIBILITY_PRESET)
      if(NOT user_visibility STREQUAL visibility)
        message(FATAL_ERROR "${user} cannot load the precompiled header of ${owner}: "
                            "it was built with another symbol visibility")
      endif()
      target_precompile_headers(${user} REUSE_FROM ${owner})
      velt_pch_ccache(${user})
    endif()
  endforeach()
endfunction()

# velt_library(NAME SOURCES ... [LINKS ...]) : one shared library of the suite.
function(velt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  # Only what the library's headers declare is exported: each header opens a
  # default-visibility region; everything else stays inside the library.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_PRIVATE_LINKS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINKS})
  endif()
  install(TARGETS ${name} LIBRARY DESTINATION . RUNTIME DESTINATION .)
endfunction()

# A sanitized program reports a failed undefined-behaviour check, which
# stops it with an illegal instruction, with its stack. The options are
# compiled once and linked into every program.
if(VELT_SANITIZE AND NOT VELT_BUILD_FUZZERS)
  add_library(VeltSanitizerDefaults OBJECT ${CMAKE_SOURCE_DIR}/platform/core/src/SanitizerDefaults.cpp)
endif()
function(velt_sanitizer_defaults target)
  if(TARGET VeltSanitizerDefaults)
    target_link_libraries(${target} PRIVATE VeltSanitizerDefaults)
  endif()
endfunction()

# velt_program(NAME SOURCES ... [LINKS ...]) : one program of the suite.
function(velt_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velt_sanitizer_defaults(${name})
  if(ARG_LINKS)
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION .)
endfunction()

# What a test holds while it runs: a test that computes holds one of the
# processors of the resource file scripts/test.sh hands to ctest; a walk by
# real X input mostly waits, so it runs beside them, one walk at a time, and
# the walks start first, as their chain is the longest. A test that mostly
# waits on the processes, windows or timers it starts (its processor time a
# third of its time or less) holds no processor either and runs beside them,
# started early too, at most two at a time (the file's two "waits"): ctest
# counts every running test against its -j, and waiting tests in every free
# place would leave processors idle. A test that computes for long holds a
# processor and starts before the short ones, so that the run does not end
# with it alone.
# Without that file `ctest -j N` runs any N tests at once. Every test a
# CMakeLists.txt adds itself is given ${VELT_CPU_TEST} too.
set(VELT_CPU_TEST RESOURCE_GROUPS cpus:1)
set(VELT_WALK_TEST RESOURCE_LOCK RealXWalk COST 1000)
set(VELT_WAIT_TEST RESOURCE_GROUPS waits:1 COST 500)
set(VELT_LONG_TEST RESOURCE_GROUPS cpus:1 COST 100)

# velt_links_qt(OUT TARGETS...) : OUT is true when one of TARGETS links Qt,
# directly or through the libraries it links.
function(velt_links_qt out)
  set(found FALSE)
  set(seen)
  set(queue ${ARGN})
  while(queue AND NOT found)
    list(POP_FRONT queue item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^Qt6::")
      set(found TRUE)
    elseif(TARGET ${item} AND NOT item IN_LIST seen)
      list(APPEND seen ${item})
      get_target_property(imported ${item} IMPORTED)
      get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
      get_target_property(type ${item} TYPE)
      if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${item} LINK_LIBRARIES)
        if(links)
          list(APPEND queue ${links})
        endif()
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# velt_test(NAME SOURCES ... LINKS ... [GUI] [GL]) : a GoogleTest program.
#   GUI: runs with the offscreen Qt platform.  GL: needs an X server (xvfb-run).
# The leak checks and their exceptions for window and OpenGL tests are set
# here for every such test, and nowhere else.
function(velt_test name)
  if(NOT VELT_BUILD_TESTS)
    return()
  endif()
  # FIXTURE: a CTest fixture that the tests FIXTURE_TESTS (a GoogleTest
  # filter) need set up first, the files a costly build leaves for them.
  # WALKS: the tests (a GoogleTest filter) that drive a program by real X
  # input on a display of their own and mostly wait on its windows.
  # WAITS: the tests (a GoogleTest filter) that mostly wait on the processes,
  # windows or timers they start.
  # LONGS: the tests (a GoogleTest filter) that compute for long, each for a
  # quarter of a minute or more.
  cmake_parse_arguments(ARG "GUI;GL" "FIXTURE;FIXTURE_TESTS;WALKS;WAITS;LONGS" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velt_sanitizer_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} VeltTestSupport GTest::gtest GTest::gtest_main)
  # Test sources share most of their headers (GoogleTest, Qt, the suite's
  # libraries): compiling them in batches parses those once per batch and
  # more than halves the test build. The files of one batch share one
  # translation unit, so the names in a test file's anonymous namespace must
  # differ from those of the other files of its test program.
  if(VELT_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE 6)
    # Inside a batch a test file is an included file, so GCC would take a
    # fixture in an anonymous namespace for one defined in a header.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # GoogleTest and the standard headers the tests use most are parsed once,
  # by the first test program, and loaded by every test program's batches;
  # the test programs that link Qt load a header of their own that holds
  # the Qt headers their tests use most as well (a third of such a batch's
  # time was parsing Qt's headers), built by the first of them.
  # GCC refuses a header built with other code-model options: Qt makes its
  # programs -fPIC, so every test program is built so.
  if(VELT_TEST_PCH)
    target_compile_options(${name} PRIVATE -fPIC)
    velt_pch_ccache(${name})
    set(pch_side VELT_TEST_PCH_OWNER)
    set(pch_qt)
    velt_links_qt(links_qt ${ARG_LINKS})
    if(links_qt)
      set(pch_side VELT_TEST_QT_PCH_OWNER)
      set(pch_qt <QAction> <QApplication> <QComboBox> <QImage> <QKeyEvent> <QLabel> <QLineEdit>
                 <QMainWindow> <QMessageBox> <QMouseEvent> <QPainter> <QPointer> <QPushButton>
                 <QScreen> <QString> <QTimer> <QTreeWidget> <QWidget>)
    endif()
    get_property(pch_owner GLOBAL PROPERTY ${pch_side})
    if(pch_owner)
      target_precompile_headers(${name} REUSE_FROM ${pch_owner})
    else()
      set_property(GLOBAL PROPERTY ${pch_side} ${name})
      target_precompile_headers(${name} PRIVATE
        <gtest/gtest.h> <algorithm> <chrono> <cmath> <cstdio> <cstdlib> <cstring> <filesystem>
        <fstream> <functional> <map> <memory> <sstream> <string> <thread> <vector> ${pch_qt})
    endif()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # gtest_discover_tests passes a list-valued property on element by element,
  # so each test gets at most one environment variable; the build tree's
  # program folder reaches the tests through VeltTestSupport instead.
  set(props LABELS unit)
  # A registration refused at start-up fails the program.
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/testing/RegistrationCheck.cpp)
  # A command that throws fails the test that gave it.
  target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/testing/CaughtFailureCheck.cpp)
  if(ARG_GUI OR ARG_GL)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/testing/LeakSuppressions.cpp)
  endif()
  if(ARG_GL)
    target_link_libraries(${name} PRIVATE VeltDisplayHold)
    # The OpenGL driver's allocations show up as leaks from an unknown
    # module, which no suppression can name: no leak check for these tests.
    set(props ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0" LABELS gl)
  elseif(ARG_GUI)
    set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS gui)
  endif()
  set(others)
  if(ARG_FIXTURE)
    gtest_discover_tests(${name}
      TEST_FILTER ${ARG_FIXTURE_TESTS}
      PROPERTIES ${props} ${VELT_CPU_TEST} FIXTURES_REQUIRED ${ARG_FIXTURE}
      DISCOVERY_TIMEOUT 60)
    list(APPEND others ${ARG_FIXTURE_TESTS})
  endif()
  # The walks (WALKS, ${VELT_WALK_TEST}) and the waiting tests (WAITS,
  # ${VELT_WAIT_TEST}) hold no processor; the long ones (LONGS) hold one.
  foreach(kind WALK WAIT LONG)
    if(ARG_${kind}S)
      gtest_discover_tests(${name}
        TEST_FILTER ${ARG_${kind}S}
        PROPERTIES ${props} ${VELT_${kind}_TEST}
        DISCOVERY_TIMEOUT 60)
      list(APPEND others ${ARG_${kind}S})
    endif()
  endforeach()
  if(others)
    list(JOIN others ":" others)
    gtest_discover_tests(${name}
      TEST_FILTER -${others}
      PROPERTIES ${props} ${VELT_CPU_TEST}
      DISCOVERY_TIMEOUT 60)
  else()
    gtest_discover_tests(${name}
      PROPERTIES ${props} ${VELT_CPU_TEST}
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# velt_ship(TARGET DEST FILES...) : copies shipped files into bin/DEST at
# build time and installs them under the prefix's DEST.
function(velt_ship target dest)
  set(outputs)
  if(NOT ARGN)
    add_custom_target(${target})
    return()
  endif()
  foreach(src ${ARGN})
    get_filename_component(name ${src} NAME)
    set(out ${VELT_BIN_DIR}/${dest}/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VELT_BIN_DIR}/${dest}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${out}
      DEPENDS ${src} VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  install(FILES ${ARGN} DESTINATION ${dest})
endfunction()

# velt_fuzz(NAME SOURCES ... LINKS ... [SEEDS folder]) : a fuzz target of a
# reader of outside files. With VELT_BUILD_FUZZERS it is a libFuzzer program;
# otherwise the same source is linked with a replay main. Either way, a test
# (label "fuzz") replays the committed seeds, by default fuzz/seeds/NAME of
# the calling module, so every test run exercises each reader's bad inputs
# under the sanitizers of its build.
function(velt_fuzz name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SEEDS)
    set(ARG_SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${name})
  endif()
  if(NOT IS_DIRECTORY ${ARG_SEEDS})
    message(FATAL_ERROR "fuzz target ${name}: no seed folder ${ARG_SEEDS}")
  endif()
  # The seed folder of each target, for scripts/fuzz.sh.
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-seeds/${name} "${ARG_SEEDS}")
  add_executable(${name} ${ARG_SOURCES})
  velt_sanitizer_defaults(${name})
  # One source each: nothing to batch.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} VeltFuzzSupport)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(VELT_BUILD_FUZZERS)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # -runs=0 executes the seed corpus once and stops.
    set(replay -runs=0 ${ARG_SEEDS})
  else()
    target_link_libraries(${name} PRIVATE VeltFuzzReplay)
    set(replay ${ARG_SEEDS})
  endif()
  if(VELT_BUILD_TESTS)
    add_test(NAME ${name}.Seeds COMMAND ${name} ${replay})
    set_tests_properties(${name}.Seeds PROPERTIES LABELS fuzz ${VELT_CPU_TEST})
  endif()
endfunction()
