# Removes from the test prefix's C: whatever a test left there when it crashed before its rig
# could clear up: everything but the folders Wine makes itself.
# cmake -DDRIVE_C=<prefix>/drive_c -P clear_drive_c.cmake
file(GLOB entries LIST_DIRECTORIES true "${DRIVE_C}/*")
foreach(entry ${entries})
    get_filename_component(name "${entry}" NAME)
    if(NOT name MATCHES "^(windows|users|Program Files|Program Files \\(x86\\)|ProgramData)$")
        message(STATUS "removing what a test left: C:\\${name}")
        file(REMOVE_RECURSE "${entry}")
    endif()
endforeach()
