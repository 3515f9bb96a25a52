# The scheduler's readers of outside text: ".rdv" import files and the stored event lists.
if(TARGET bavardin_scheduler_logique)
  add_executable(fuzz_rdv fuzz_rdv.cpp)
  target_link_libraries(fuzz_rdv PRIVATE bavardin_scheduler_logique)
  target_compile_options(fuzz_rdv PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_rdv PRIVATE -fsanitize=fuzzer)
endif()
