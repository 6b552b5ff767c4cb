#pragma once

#include <QString>

/// Folder of the tests' sources (fake tools live under it).
inline QString testsDir() {
    return QStringLiteral(SONVEL_TESTS_DIR);
}
