# Libraries of several batches load the standard headers they all use (and,
# on the window side, the Qt headers) from one precompiled header, built once
# by the first library of each side, instead of parsing them in every batch:
# those headers are most of what a batch parses.
#
# GCC takes a precompiled header only into a compile that defines at least
# the macros the header was built with: the owners are the lowest library of
# each side, whose definitions every other library of that side inherits.
# The header also carries the visibility it was built with, so the shared
# libraries (hidden by default) load their owners' headers and the static
# libraries of the window side (default visibility) one of their own. A
# library left out of the lists below simply parses its headers itself.

set(VELT_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <compare> <cstdarg> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <deque> <filesystem> <fstream>
  <functional> <list> <map> <memory> <mutex> <optional> <set> <span>
  <sstream> <string> <utility> <vector>)
set(VELT_PCH_QT_HEADERS
  <QAction> <QApplication> <QImage> <QLabel> <QOpenGLWidget> <QPainter>
  <QPointer> <QString> <QSurfaceFormat> <QTimer> <QWidget>)

# The standard side: shared libraries that stand on the platform core only.
velt_shared_pch(VeltPlatform ${VELT_PCH_STD_HEADERS}
  USERS VeltBS VeltDB VeltGC VeltForcefield VeltDocument VeltBuilding)
# The window side: shared libraries on the platform's Qt layer.
velt_shared_pch(VeltPlatformUi ${VELT_PCH_STD_HEADERS} ${VELT_PCH_QT_HEADERS}
  USERS VeltWD VeltBuildingDialogs VeltConditions Velt2D VeltForcefieldDialogs)
# The window side's static libraries, whose symbols stay visible to the
# programs and tests that link them.
velt_shared_pch(VeltLiveObject ${VELT_PCH_STD_HEADERS} ${VELT_PCH_QT_HEADERS}
  USERS VeltMainWindow VeltMdRun AtomscopeUi CurvistUi GaugeGraphs GaugeUi
        RunwatchCore FrontEndCommon DriftView PairView AnalysisUi)
