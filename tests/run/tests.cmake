# The engine keeps itself free of widgets: a source of it that includes a widget header does
# not compile, while the same source with a Core header does.
add_executable(engine_layering_widget EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/layering/widget.cpp)
target_link_libraries(engine_layering_widget PRIVATE sonvel_engine)
add_executable(engine_layering_core EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/layering/core.cpp)
target_link_libraries(engine_layering_core PRIVATE sonvel_engine)

add_test(NAME run/layering_core
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target engine_layering_core)
add_test(NAME run/layering_widget
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target engine_layering_widget)
set_tests_properties(run/layering_widget PROPERTIES
  PASS_REGULAR_EXPRESSION "QWidget: No such file or directory")
# Both build in the one build folder: one after the other.
set_tests_properties(run/layering_core run/layering_widget PROPERTIES RUN_SERIAL TRUE)
