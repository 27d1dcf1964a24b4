# The database fixture runs the real kit, so everything that links it waits for the kit.
foreach(prog vj_chain kxcmd vjpacker vjpluck vjorderc vjordern vjfusec vjfusen vjtallyc vjtallyn
        vjwhere levdump vjsetup)
  if(TARGET ${prog})
    add_dependencies(kx_search_fixture ${prog})
  endif()
endforeach()
kx_test(test_db_fixture db_fixture_test.cpp LIBS kx_search_fixture kx_platform)
