# The meter's test compares it with libebur128, which only this test links.
target_link_libraries(scan_tst_engine_loudnessmeter PRIVATE PkgConfig::EBUR128)
