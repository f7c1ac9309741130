# The Windows build's tests run under Wine: CTest starts every test program through wine-run.sh,
# the emulator of each executable made from here on, in a Wine prefix inside the build folder.
set(wine_prefix ${CMAKE_BINARY_DIR}/wine-prefix)

# Wine reads WINEPATH and Qt reads QT_PLUGIN_PATH as Windows paths; Z: is Wine's view of /.
function(sokuho_windows_path out)
    set(paths)
    foreach(path ${ARGN})
        cmake_path(NORMAL_PATH path)
        string(REPLACE "/" "\\" path "Z:${path}")
        list(APPEND paths "${path}")
    endforeach()
    list(JOIN paths ";" joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_bin ${qt_core_dll} DIRECTORY)
set(dll_folders ${qt_bin})
foreach(dll ${SOKUHO_MINGW_RUNTIME})
    get_filename_component(folder ${dll} DIRECTORY)
    list(APPEND dll_folders ${folder})
endforeach()
list(REMOVE_DUPLICATES dll_folders)
sokuho_windows_path(wine_path ${dll_folders})
# Qt's plug-ins: <plugins>/platforms/qwindows.dll.
get_target_property(qt_platform_plugin Qt6::QWindowsIntegrationPlugin IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_plugins ${qt_platform_plugin} DIRECTORY)
get_filename_component(qt_plugins ${qt_plugins} DIRECTORY)
sokuho_windows_path(wine_qt_plugins ${qt_plugins})

# Qt's offscreen plug-in on Windows reads its fonts from one folder, and Qt ships none: the
# window tests measure text, so they get the Japanese UI font the Linux tests find through
# fontconfig (fonts-noto-cjk).
set(test_fonts ${CMAKE_BINARY_DIR}/test-fonts)
file(MAKE_DIRECTORY ${test_fonts})
foreach(font NotoSansCJK-Regular.ttc NotoSansCJK-Bold.ttc)
    file(CREATE_LINK /usr/share/fonts/opentype/noto/${font} ${test_fonts}/${font} SYMBOLIC)
endforeach()
sokuho_windows_path(wine_test_fonts ${test_fonts})

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_BINARY_DIR}/wine-run.sh)

# Each test program under Wine. Those that go through the test rig's drive (support/
# temp_wine_prefix.h, also under the window rig) use the real C: of the prefix, where
# "C:\ZEFA Apli" is the timing application's real folder: they take turns, and the rig removes
# what it made. A test that crashed leaves its folders: the first test of every run clears them.
function(sokuho_wine_test test source)
    file(READ ${source} text)
    if(text MATCHES "support/(temp_wine_prefix|window_rig)\\.h")
        set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK wine_drive_c)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_drive_c)
    endif()
endfunction()

add_test(NAME windows.clear_drive_c
         COMMAND ${CMAKE_COMMAND} -DDRIVE_C=${wine_prefix}/drive_c
                 -P ${CMAKE_CURRENT_LIST_DIR}/clear_drive_c.cmake)
set_tests_properties(windows.clear_drive_c PROPERTIES FIXTURES_SETUP wine_drive_c
                     RESOURCE_LOCK wine_drive_c)
