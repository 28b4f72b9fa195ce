# A package that names a library no package installs.
add_library(VeltFake::tool SHARED IMPORTED)
set_target_properties(VeltFake::tool PROPERTIES IMPORTED_LOCATION /nonexistent/velt-fake/libtool.so)
