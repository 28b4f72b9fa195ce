# Files kept out of their target's batches. A new file's file-scope helpers
# (anonymous namespace, static, aliases, constants) take names of their own
# within the target, and a macro a file defines is #undef'd after its use,
# so that the file can share a batch; a file that cannot goes here.

# GL_GLEXT_PROTOTYPES must come before the first GL header of the translation
# unit, which a neighbour in a batch would have included already.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/graphics3d/src/GlShader.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/GlSurface.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/SphereImpostor.cpp
  ${CMAKE_SOURCE_DIR}/graphics3d/src/SymbolSprites.cpp
  TARGET_DIRECTORY VeltGC PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# A header class's private part holds the file's own types (anonymous
# namespace); included in a batch, GCC takes the file for a header and warns.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/analysis/src/Voronoi.cpp
  TARGET_DIRECTORY AnalysisCore PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# Xlib's macros (KeyPress, None, Bool, Status) clash with Qt's names in the
# files that would share its batch.
set_source_files_properties(
  ${CMAKE_SOURCE_DIR}/platform/ui/src/TopLevelFocus.cpp
  TARGET_DIRECTORY VeltPlatformUi PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
