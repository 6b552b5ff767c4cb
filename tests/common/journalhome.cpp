// Built into every test program: before anything runs, the rename journals (and whatever else
// goes under the data home) are pointed at a temporary folder of the process, which its child
// processes inherit. No test ever writes a journal among the user's own.

#include <QByteArray>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

struct TemporaryDataHome {
    std::string path;

    TemporaryDataHome() {
        const QByteArray base = QDir::tempPath().toLocal8Bit();
        std::string pattern = std::string(base.constData()) + "/sonvel-test-data-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
        ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    }

    ~TemporaryDataHome() {
        // The journals the tests left: removed with the folder.
        QDir(QString::fromLocal8Bit(path.c_str())).removeRecursively();
    }
};

const TemporaryDataHome dataHome;

} // namespace
