# The engine keeps itself free of widgets and of the window's layer: a source of it that
# includes a widget header or a src/ui header does not compile, while the same source with an
# engine header does.
foreach(probe IN ITEMS core widget window)
  add_executable(engine_layering_${probe} EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/layering/${probe}.cpp)
  target_link_libraries(engine_layering_${probe} PRIVATE sonvel_engine)
  add_test(NAME run/layering_${probe}
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target engine_layering_${probe})
  # They build in the one build folder: one after the other, beside the other tests.
  set_tests_properties(run/layering_${probe} PROPERTIES RESOURCE_LOCK engine_layering_build)
endforeach()
# GCC says "QWidget: No such file or directory", clang "'QWidget' file not found".
set_tests_properties(run/layering_widget PROPERTIES PASS_REGULAR_EXPRESSION
  "QWidget: No such file or directory;'QWidget' file not found")
set_tests_properties(run/layering_window PROPERTIES PASS_REGULAR_EXPRESSION
  "ui/mainwindow.h: No such file or directory;'ui/mainwindow.h' file not found")
