# The hit browser on a real terminal (tmux): a prompt opened by a held click.
kx_test(test_browse_tmux browse_tmux_test.cpp LIBS kx_search_fixture kx_platform)
add_dependencies(test_browse_tmux kxlocate)
