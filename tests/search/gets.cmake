# KXL_GETS: the logic, index and distance dialogs, the term dialog and the query editor.
kx_test(test_kxl_gets_dialogs gets_dialogs_test.cpp gets_env.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_kxl_gets_term gets_term_test.cpp gets_env.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_kxl_gets_edit gets_edit_test.cpp gets_env.cpp LIBS kx_search kx_search_fixture kx_platform)
# The dialogs behind the main menu, after the program's own start-up.
kx_test(test_kxl_gets_menu gets_menu_test.cpp gets_env.cpp LIBS kx_search kx_search_fixture kx_platform)
