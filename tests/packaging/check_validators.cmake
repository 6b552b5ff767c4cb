# Runs desktop-file-validate and appstreamcli on the installed desktop entry and metainfo.
cmake_minimum_required(VERSION 3.25)
# Either one's errors or warnings fail the test; AppStream's pedantic notes do not.
set(desktop ${PREFIX}/share/applications/sonvel.desktop)
set(metainfo ${PREFIX}/share/metainfo/io.github.sonvel.Sonvel.metainfo.xml)
set(failures "")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(NOT DESKTOP_FILE_VALIDATE OR NOT APPSTREAMCLI)
    message(FATAL_ERROR "desktop-file-validate or appstreamcli is missing: run scripts/setup.sh")
endif()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${desktop}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "desktop-file-validate (${rc}): ${out}${err}")
# It exits 0 on warnings and hints; warnings count here too.
if(NOT rc EQUAL 0 OR "${out}${err}" MATCHES "(error|warning):")
    string(APPEND failures "\n  desktop-file-validate: ${out}${err}")
endif()

execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --no-color ${metainfo}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "appstreamcli validate (${rc}): ${out}${err}")
if(NOT rc EQUAL 0)
    string(APPEND failures "\n  appstreamcli validate: ${out}${err}")
endif()

if(failures)
    message(FATAL_ERROR "Validation failed:${failures}")
endif()
