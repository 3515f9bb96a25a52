# The phone directory's parsers of outside input: directory files and CSV imports.
foreach(cible ini csv)
  add_executable(fuzz_${cible} fuzz_${cible}.cpp)
  target_link_libraries(fuzz_${cible} PRIVATE bavardin_directory_logique)
  target_compile_options(fuzz_${cible} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${cible} PRIVATE -fsanitize=fuzzer)
endforeach()
