# The scheduler: arming over a full list of 1,001 events, and storing and loading that list in a
# store in a temporary folder.
add_executable(bench_scheduler bench_scheduler.cpp)
target_link_libraries(bench_scheduler PRIVATE bavardin_scheduler_logique benchmark::benchmark)
