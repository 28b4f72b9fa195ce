# Running MD from the main program: the single-run road and its commands,
# the run request, the result dialogs, the size and history dialogs, and the
# batch queue with its worker thread.
add_library(VeltMdRun STATIC
  src/CExecuteMdDlg.cpp
  src/CFileEstimateDlg.cpp
  src/CFileHistoryDlg.cpp
  src/CMdEstimateDlg.cpp
  src/CMdStatusDlg.cpp
  src/ImageLists.cpp
  src/MdRunRequest.cpp
  src/MdRunRoad.cpp
  src/UiThreadCall.cpp
)
target_include_directories(VeltMdRun PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(VeltMdRun PUBLIC VeltDocument VeltWD VeltPlatformUi VeltPlatform VeltDB VeltBS Qt6::Widgets)

if(VELT_BUILD_TESTS)
  # The run-progress program's stand-in for the tests.
  add_executable(FakeRunServer tests/FakeRunServer.cpp)
  target_link_libraries(FakeRunServer PRIVATE VeltPlatform VeltDB)
  set_target_properties(FakeRunServer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()

velt_test(MdRunTests
  SOURCES
    tests/MdRunRequestTest.cpp
    tests/ResultDialogsTest.cpp
    tests/FileDialogsTest.cpp
    tests/MdRunRoadTest.cpp
    tests/BatchTest.cpp
    tests/MdRunEngineTest.cpp
  LINKS VeltMdRun VeltForcefield
  GUI
)
if(TARGET MdRunTests)
  add_dependencies(MdRunTests FakeRunServer Runwatch)
  target_compile_definitions(MdRunTests PRIVATE
    VELT_SOURCE_LANG_DIR="${CMAKE_SOURCE_DIR}/lang"
    VELT_SHIPPED_POTLIB="${CMAKE_SOURCE_DIR}/data/PotLib"
    VELT_FAKE_RUN_SERVER="$<TARGET_FILE:FakeRunServer>"
    VELT_RUNWATCH="$<TARGET_FILE:Runwatch>")
  target_include_directories(MdRunTests PRIVATE ${CMAKE_SOURCE_DIR}/app/document/tests)
endif()
