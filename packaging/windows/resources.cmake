# The Windows programs' icon and version information, compiled into each program by windres:
# the icon drawn from packaging/sokuho.svg (the uploader's icon on Linux too) at the sizes
# Windows asks for, from 16 to 256 pixels, and a VERSIONINFO that Explorer's properties show.
enable_language(RC)
find_program(SOKUHO_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(SOKUHO_IM_CONVERT convert REQUIRED)

set(SOKUHO_ICON ${PROJECT_BINARY_DIR}/windows/sokuho.ico)
set(icon_sizes 16 20 24 32 40 48 64 256)
set(icon_pngs)
set(icon_commands)
foreach(size ${icon_sizes})
    set(png ${PROJECT_BINARY_DIR}/windows/icon-${size}.png)
    list(APPEND icon_pngs ${png})
    list(APPEND icon_commands COMMAND ${SOKUHO_RSVG_CONVERT} -w ${size} -h ${size}
         ${PROJECT_SOURCE_DIR}/packaging/sokuho.svg -o ${png})
endforeach()
add_custom_command(OUTPUT ${SOKUHO_ICON} ${icon_commands}
                   COMMAND ${SOKUHO_IM_CONVERT} ${icon_pngs} ${SOKUHO_ICON}
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/sokuho.svg VERBATIM)
add_custom_target(sokuho_icon DEPENDS ${SOKUHO_ICON})

# The program `target` (file name `target`.exe) gets the icon and its version information;
# `description` is what Explorer shows as the file's description.
function(sokuho_windows_resources target description)
    set(SOKUHO_RC_NAME ${target})
    set(SOKUHO_RC_DESCRIPTION "${description}")
    set(SOKUHO_RC_ICON ${SOKUHO_ICON})
    set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${SOKUHO_ICON})
    target_sources(${target} PRIVATE ${rc})
    add_dependencies(${target} sokuho_icon)
endfunction()
