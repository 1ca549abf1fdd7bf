# The Qt-free suites, built for Windows and run under Wine, as both Windows builds have them
# (tests/windows/core alone, and beside the programs in tests/windows). Needs T, the tests
# folder, and pelmora_warnings.
# One executable per suite, run whole under the emulator (Wine): starting a Windows process
# costs far more than a test case does.
function(windows_gtest name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  pelmora_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest)
  if(NOT ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE gtest_main)
  endif()
  add_test(NAME windows_${name} COMMAND ${name} --gtest_brief=1)
endfunction()

windows_gtest(test_settings_model SOURCES ${T}/model/settings_model_test.cpp LIBS pelmora_model)
windows_gtest(test_modbus_crc SOURCES ${T}/link/modbus_crc_test.cpp LIBS pelmora_link_core)
windows_gtest(test_register_map SOURCES ${T}/link/register_map_test.cpp LIBS pelmora_link_core)
windows_gtest(test_answer_check SOURCES ${T}/link/answer_check_test.cpp LIBS pelmora_link_core)
# The window's read and write commands are plain C++ too; the core build has no ui/ folder.
windows_gtest(test_annunciator_io SOURCES ${T}/link/annunciator_io_test.cpp
              ${T}/../ui/window_procedures.cpp LIBS pelmora_link_core)
windows_gtest(test_settings_file SOURCES ${T}/storage/settings_file_test.cpp
              LIBS pelmora_storage_core)
windows_gtest(test_reg_text SOURCES ${T}/storage/reg_text_test.cpp LIBS pelmora_storage_core)
windows_gtest(test_registry_windows OWN_MAIN SOURCES ${T}/windows/registry_windows_test.cpp
              LIBS pelmora_storage)
windows_gtest(test_whole_file_windows SOURCES ${T}/windows/whole_file_windows_test.cpp LIBS pelmora_storage)
