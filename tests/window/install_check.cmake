# Installs the build into a scratch prefix and checks that the desktop finds the program
# there: its entry, its icon, the document types with their icons, and that the types
# database accepts the types and maps each file extension to its type.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(types dance figure skeleton-info stance-palette palette-menu job)
set(expected
  bin/tervaly
  share/applications/tervaly.desktop
  share/mime/packages/tervaly.xml
  share/tervaly/resources/icons/128x128/tervaly.png)
foreach(size 48x48 128x128)
  list(APPEND expected share/icons/hicolor/${size}/apps/tervaly.png)
  foreach(type ${types})
    list(APPEND expected share/icons/hicolor/${size}/mimetypes/application-x-tervaly-${type}.png)
  endforeach()
endforeach()
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(READ ${PREFIX}/share/applications/tervaly.desktop entry)
foreach(type ${types})
  string(FIND "${entry}" "application/x-tervaly-${type};" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry does not open application/x-tervaly-${type}")
  endif()
endforeach()

find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
  execute_process(COMMAND ${UPDATE_MIME} ${PREFIX}/share/mime RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0 OR errors MATCHES "[Ee]rror|[Ww]arning")
    message(FATAL_ERROR "the types database refuses the document types: ${errors}")
  endif()
  file(READ ${PREFIX}/share/mime/globs globs)
  foreach(pair dance:ova dance:qxa figure:ovs skeleton-info:ovi stance-palette:ovp stance-palette:qxp
               palette-menu:ovm job:ovjob)
    string(REPLACE ":" ";" parts ${pair})
    list(GET parts 0 type)
    list(GET parts 1 extension)
    string(FIND "${globs}" "application/x-tervaly-${type}:*.${extension}\n" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "*.${extension} is not application/x-tervaly-${type}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${PREFIX})
