# Installs the built program into PREFIX and checks the tree a desktop needs.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/pngsize.cmake)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
message(STATUS "${out}")

set(failures "")
set(desktop ${PREFIX}/share/applications/sonvel.desktop)
set(metainfo ${PREFIX}/share/metainfo/io.github.sonvel.Sonvel.metainfo.xml)
foreach(path bin/sonvel share/applications/sonvel.desktop
             share/metainfo/io.github.sonvel.Sonvel.metainfo.xml
             share/icons/hicolor/scalable/apps/sonvel.svg share/doc/sonvel/copyright)
    if(NOT EXISTS ${PREFIX}/${path})
        string(APPEND failures "\n  missing ${path}")
    endif()
endforeach()
execute_process(COMMAND test -x ${PREFIX}/bin/sonvel RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    string(APPEND failures "\n  bin/sonvel is not executable")
endif()

# One icon per theme size, each really of that size.
foreach(size IN LISTS ICON_SIZES)
    set(icon ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/sonvel.png)
    if(NOT EXISTS ${icon})
        string(APPEND failures "\n  missing share/icons/hicolor/${size}x${size}/apps/sonvel.png")
        continue()
    endif()
    png_size(${icon} actual)
    if(NOT actual STREQUAL "${size}x${size}")
        string(APPEND failures "\n  the ${size}x${size} icon is ${actual}")
    endif()
endforeach()

# The desktop entry starts the program with the file manager's paths, names the themed icon
# and carries the Czech and German texts.
if(EXISTS ${desktop})
    file(READ ${desktop} entry)
    set(entry "\n${entry}\n")
    foreach(expected "Name=Sonvel" "Exec=sonvel %F" "Icon=sonvel" "Terminal=false"
                     "Categories=AudioVideo;Audio;"
                     "MimeType=audio/mpeg;audio/mp4;audio/x-m4a;audio/ogg;audio/x-vorbis+ogg;audio/flac;audio/x-flac;inode/directory;")
        string(FIND "${entry}" "\n${expected}\n" found)
        if(found EQUAL -1)
            string(APPEND failures "\n  sonvel.desktop lacks the line ${expected}")
        endif()
    endforeach()
    foreach(key "GenericName\\[cs\\]" "GenericName\\[de\\]" "Comment\\[cs\\]" "Comment\\[de\\]")
        if(NOT entry MATCHES "\n${key}=[^\n]")
            string(APPEND failures "\n  sonvel.desktop lacks a translation ${key}")
        endif()
    endforeach()
    string(REGEX MATCHALL "\nName\\[[^]\n]*\\]=[^\n]*" translated_names "${entry}")
    foreach(line IN LISTS translated_names)
        if(NOT line MATCHES "=Sonvel$")
            string(APPEND failures "\n  the program's name is translated: ${line}")
        endif()
    endforeach()
endif()

# The metainfo launches this desktop entry.
if(EXISTS ${metainfo})
    file(READ ${metainfo} xml)
    if(NOT xml MATCHES "<launchable type=\"desktop-id\">sonvel.desktop</launchable>")
        string(APPEND failures "\n  the metainfo does not launch sonvel.desktop")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "Install tree in ${PREFIX} is incomplete:${failures}")
endif()
