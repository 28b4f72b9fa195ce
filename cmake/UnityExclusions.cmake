# Files kept out of their target's batches: helpers of the same name at file
# scope (a dialog's registration, its class alias, local constants) or a
# macro that must come before the first include would clash with a
# neighbour's in one translation unit, or a class of its own would take
# a neighbour's helper for one of a header. A new file that clashes goes here.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/analysis/src/Interference.cpp
  ${CMAKE_SOURCE_DIR}/analysis/src/PairCorrelation.cpp
  ${CMAKE_SOURCE_DIR}/analysis/src/Voronoi.cpp
  TARGET_DIRECTORY AnalysisCore PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/builders/dendrimer/src/DendrimerLog.cpp
  TARGET_DIRECTORY ArborgenCore PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/engine/src/StartCheck.cpp
  ${CMAKE_SOURCE_DIR}/engine/src/SystemModel.cpp
  TARGET_DIRECTORY DynacoreCore PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/builders/molrec/src/RenumMolFile.cpp
  TARGET_DIRECTORY MolRec PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/model/src/DbMolecule.cpp
  ${CMAKE_SOURCE_DIR}/model/src/DbZmatV.cpp
  ${CMAKE_SOURCE_DIR}/model/src/KesDbSimStep.cpp
  ${CMAKE_SOURCE_DIR}/model/src/PerceiveAromaticBonds.cpp
  ${CMAKE_SOURCE_DIR}/model/src/TblBond.cpp
  ${CMAKE_SOURCE_DIR}/model/src/TrajectoryFrame.cpp
  TARGET_DIRECTORY VeltDB PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/graphics3d/src/GlShader.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/GlSurface.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/SphereImpostor.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/SymbolSprites.cpp
  TARGET_DIRECTORY VeltGC PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/engine/mc/src/PotentialSet.cpp
  TARGET_DIRECTORY VeltMcFiles PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/platform/core/src/MessageBox.cpp
  TARGET_DIRECTORY VeltPlatform PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/platform/ui/src/Frame.cpp
  ${CMAKE_SOURCE_DIR}/platform/ui/src/Printing.cpp
  TARGET_DIRECTORY VeltPlatformUi PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
