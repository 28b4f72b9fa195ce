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
  ${CMAKE_SOURCE_DIR}/graphics3d/src/GlShader.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/GlSurface.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/SphereImpostor.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/SymbolSprites.cpp
  TARGET_DIRECTORY VeltGC PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
