# KXL_HELP: the help viewer over help files made by KXAIDGEN.
kx_test(test_kxl_help help_test.cpp LIBS kx_search kx_platform)
add_dependencies(test_kxl_help kxaidgen)
# Search-set files: saving with stamps, loading through the file selector.
kx_test(test_kxl_setfile setfile_test.cpp kxl_test_env.cpp LIBS kx_search kx_search_fixture kx_platform)
add_dependencies(test_kxl_setfile kxcmd)
# The program's help file that the build makes from search/help.
kx_test(test_kxl_help_file help_file_test.cpp LIBS kx_search kx_platform)
add_dependencies(test_kxl_help_file kxlocate kxlocate_help)
