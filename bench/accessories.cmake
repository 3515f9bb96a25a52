# The about box: the whole machine examination (goal 500 ms) and its part on the user-interface
# thread (goal 16 ms); the program exits 1 when a goal is missed.
add_executable(bench_apropos bench_apropos.cpp)
target_link_libraries(bench_apropos PRIVATE bavardin_accessories bavardin_doublures_notifications benchmark::benchmark)
