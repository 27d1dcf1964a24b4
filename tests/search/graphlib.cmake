# GRAPHLIB: graphics modes, pixels, lines and palettes over the VGA stand-in.
kx_test(test_graphlib graphlib_test.cpp LIBS kx_search kx_platform)
