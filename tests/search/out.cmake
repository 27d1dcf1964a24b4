# Output dialog and writers.
kx_test(test_kxl_out_write out_write_test.cpp LIBS kx_search kx_search_fixture kx_platform)
kx_test(test_kxl_out_dialog out_dialog_test.cpp LIBS kx_search kx_platform)
kx_test(test_kxl_out_browse out_browse_test.cpp LIBS kx_search kx_platform)
