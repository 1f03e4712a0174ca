# Helpers every folder's CMakeLists.txt uses.

# Adds each named subfolder that has a CMakeLists.txt yet; a subsystem's folder
# joins the build as soon as its first file lands.
function(vd_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# Where the build makes the locales the tests run the product under (see
# testing/number_locale.h).
set(VD_TEST_LOCALES ${CMAKE_BINARY_DIR}/test-locales)

# vd_add_test(NAME name SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [TIMEOUT s])
# One GoogleTest program; every test case becomes its own CTest test. Each
# program runs with a private home and temporary folder of its own under the
# build tree and Qt off-screen (see testing/test_main.cpp); VD_SOURCE_DIR and
# VD_BINARY_DIR in the environment point at the trees; the process locale comes
# from the environment, as in the programs. Every program links the
# test-support library vd_testing (testing/).
function(vd_add_test)
  if(NOT VD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/testing/test_main.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vd_testing GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    VD_TEST_HOME="${CMAKE_BINARY_DIR}/testhome/${T_NAME}"
    VD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VD_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VD_TEST_LOCALES="${VD_TEST_LOCALES}")
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# vd_add_benchmark(NAME name SOURCES a.cpp ... LIBS lib ...)
function(vd_add_benchmark)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${B_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# In libFuzzer mode (clang) every library is built with the fuzzer's coverage
# instrumentation, so that a fuzz program sees the code it drives and not only
# its own entry point.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND VD_BUILD_TESTS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# vd_add_fuzz_target(NAME name SOURCE x_fuzz.cpp RUNS n CORPUS dir LIBS lib ...
#                    [LIBFUZZER_ARGS -max_len=4096 ...])
# One fuzz entry point (LLVMFuzzerTestOneInput). With clang it is a libFuzzer
# program; otherwise testing/fuzz_replay_main.cpp replays the seed corpus and
# a fixed number of repeatable mutations. Either way CTest runs a bounded
# number of inputs, and new inputs never go into the seed folder.
function(vd_add_fuzz_target)
  if(NOT VD_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(F "" "NAME;SOURCE;RUNS;CORPUS;TIMEOUT" "LIBS;LIBFUZZER_ARGS" ${ARGN})
  if(NOT F_TIMEOUT)
    set(F_TIMEOUT 300)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${F_NAME} ${F_SOURCE})
    target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-corpus)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} -runs=${F_RUNS} -seed=1 ${F_LIBFUZZER_ARGS} ${work} ${F_CORPUS})
  else()
    add_executable(${F_NAME} ${F_SOURCE} ${PROJECT_SOURCE_DIR}/testing/fuzz_replay_main.cpp)
    target_link_libraries(${F_NAME} PRIVATE vd_testing)
    add_test(NAME ${F_NAME} COMMAND ${F_NAME} ${F_RUNS} ${F_CORPUS})
  endif()
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  # A fuzz program has no test main to give it a home of its own: what the
  # code it drives keeps (the journal of reserved staging names, settings)
  # goes under the build, never into the user's own folders.
  set(home ${CMAKE_BINARY_DIR}/testhome/${F_NAME})
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT ${F_TIMEOUT} LABELS fuzz
    ENVIRONMENT "VORTADESK_HOME=${home}/vortadesk;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache")
endfunction()
