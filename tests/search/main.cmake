# KXL_MAIN: start-up, main menu, query table, messages and the field selection panel.
kx_test(test_kxl_startup kxl_startup_test.cpp kxl_test_env.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_kxl_menu kxl_menu_test.cpp kxl_test_env.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_kxl_fields kxl_fields_test.cpp kxl_test_env.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_kxl_menu_mouse kxl_menu_mouse_test.cpp kxl_test_env.cpp LIBS kx_search kx_search_fixture kx_platform)
