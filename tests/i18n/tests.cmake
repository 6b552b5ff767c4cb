# The catalogue check runs lupdate over the sources, so it needs to know where both are.
target_compile_definitions(i18n_tst_catalogues PRIVATE
  SONVEL_LUPDATE="$<TARGET_FILE:Qt6::lupdate>"
  SONVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
