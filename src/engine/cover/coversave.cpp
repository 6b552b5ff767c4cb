/*
 * Writes a cover under a name that must still be free, and sorts the outcome into a Result.
 */
#include "cover/coversave.h"

#include "media/saferename.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace CoverSave {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

Result save(const QString& path, const QByteArray& content, QString* error) {
    const QFileInfo info(path);
    // Asked before exists(), which follows links and would call a dangling one absent.
    if (info.isSymLink())
        return Result::IsLink;
    if (info.exists())
        return Result::Taken;

    const int code = createNoReplace(path, content, ".cover.jpg.XXXXXX");
    // Something took the name after the checks above.
    if (code == EEXIST)
        return QFileInfo(path).isSymLink() ? Result::IsLink : Result::Taken;
    if (code != 0) {
        if (error)
            *error = systemError(code);
        return Result::Failed;
    }
    return Result::Saved;
}

} // namespace CoverSave
