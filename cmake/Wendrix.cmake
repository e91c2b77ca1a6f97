# Shared build settings for the project's own targets.

if(WENDRIX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT WENDRIX_SANITIZE STREQUAL "")
    message(FATAL_ERROR "WENDRIX_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++) and no WENDRIX_SANITIZE")
  endif()
  # Coverage for libFuzzer on everything; the fuzz programs link the fuzzer's main themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(WENDRIX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(WENDRIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT WENDRIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown WENDRIX_SANITIZE value '${WENDRIX_SANITIZE}'")
endif()

# Warnings on our own code; errors in the test build.
function(wendrix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion)
  if(WENDRIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# wendrix_test(NAME name LABEL unit|gui|e2e SOURCES ... LIBS ... [TIMEOUT s])
# Each test case is its own ctest entry, named <name>.<Suite>.<Case>. Listing the cases runs the
# program, so it gets the same environment as the tests: the programs are started through
# `cmake -E env` (the target's CROSSCOMPILING_EMULATOR, which discovery and every case use).
# The time-out applies to each case. In a cross build the programs run under
# CMAKE_CROSSCOMPILING_EMULATOR (Wine for Windows), and their cases are listed when ctest runs.
function(wendrix_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} wendrix_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  wendrix_warnings(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(launcher "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;WENDRIX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;WENDRIX_SOURCE_DIR=${CMAKE_SOURCE_DIR};TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp halt_on_error=1 ignore_noninstrumented_modules=1;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(APPEND launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
  endif()
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
  set(discovery_mode POST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    set(discovery_mode PRE_TEST)
  endif()
  gtest_discover_tests(${T_NAME} TEST_PREFIX "${T_NAME}." DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE ${discovery_mode} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
endfunction()

# wendrix_add_translations(target): compiles translations/*.ts with lrelease (qt6-l10n-tools)
# and builds the .qm files into `target` as Qt resources under :/translations/.
function(wendrix_add_translations target)
  find_program(WENDRIX_LRELEASE lrelease HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
    /usr/lib/qt6/bin NO_DEFAULT_PATH REQUIRED)
  file(GLOB ts_files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/translations/*.ts")
  set(qm_files)
  foreach(ts IN LISTS ts_files)
    get_filename_component(name "${ts}" NAME_WE)
    set(qm "${CMAKE_BINARY_DIR}/translations/${name}.qm")
    add_custom_command(OUTPUT "${qm}" COMMAND "${WENDRIX_LRELEASE}" -silent "${ts}" -qm "${qm}"
      DEPENDS "${ts}" VERBATIM)
    list(APPEND qm_files "${qm}")
  endforeach()
  qt_add_resources(${target} wendrix_translations PREFIX /translations
    BASE "${CMAKE_BINARY_DIR}/translations" FILES ${qm_files})
endfunction()
