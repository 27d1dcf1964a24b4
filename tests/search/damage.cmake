# A damaged database: each file cut, overwritten or swapped, then searched through the program.
kx_test(test_damage damage_test.cpp LIBS kx_search kx_search_fixture kx_platform)
