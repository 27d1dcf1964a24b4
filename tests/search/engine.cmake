# The search engine: hit sort, run merge and joins; the search over built databases.
kx_test(test_sorthits sorthits_test.cpp LIBS kx_search kx_platform)
kx_test(test_engine engine_test.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_adjacency adjacency_test.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_workfiles workfiles_test.cpp LIBS kx_search kx_search_fixture kx_platform)
