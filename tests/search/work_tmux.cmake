# kxlocate at work on a real terminal (tmux): status, output progress, fatal start-up.
kx_test(test_work_tmux work_tmux_test.cpp LIBS kx_search_fixture kx_platform)
add_dependencies(test_work_tmux kxlocate)
