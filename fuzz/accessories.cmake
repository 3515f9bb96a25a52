# The machine examination's readers of /proc and /etc files.
add_executable(fuzz_sysinfo fuzz_sysinfo.cpp)
target_link_libraries(fuzz_sysinfo PRIVATE bavardin_accessories_logique)
target_compile_options(fuzz_sysinfo PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_sysinfo PRIVATE -fsanitize=fuzzer)
