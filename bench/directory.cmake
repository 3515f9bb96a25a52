# The phone directory: loading 10,000 private and 10,000 public entries, filtering a tab, and
# importing a 100,000-line CSV file, against a store in a private HOME.
add_executable(bench_annuaire bench_annuaire.cpp)
target_link_libraries(bench_annuaire PRIVATE bavardin_directory_logique benchmark::benchmark)

# The window over the same directory, offscreen: opening it, switching tabs, the import.
if(TARGET bavardin_directory)
  add_executable(bench_utelephone bench_utelephone.cpp)
  target_link_libraries(bench_utelephone PRIVATE bavardin_directory bavardin_doublures_notifications
                                                 benchmark::benchmark)
endif()
