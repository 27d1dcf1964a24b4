# KXL_SHOW: the hit window and record cache, term highlighting, the hit browser and
# the full-record view, over hit lists and records the tests write themselves.
kx_test(test_show_cache show_cache_test.cpp LIBS kx_search kx_platform)
kx_test(test_show_mark show_mark_test.cpp LIBS kx_search kx_platform)
kx_test(test_show_browse show_browse_test.cpp LIBS kx_search kx_platform)
kx_test(test_show_record show_record_test.cpp LIBS kx_search kx_platform)
kx_test(test_show_search show_search_test.cpp kxl_test_env.cpp LIBS kx_search kx_search_fixture kx_platform)
