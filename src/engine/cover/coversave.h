#pragma once

#include <QByteArray>
#include <QString>

/// Writing a cover.jpg so that nothing is lost or half written.
namespace CoverSave {

enum class Result {
    Saved,
    /// path is a symbolic link: nothing is written through it.
    IsLink,
    /// A file of that name appeared while the cover was written: it is kept.
    Taken,
    /// A write, the sync or the rename failed (a full disk, a read-only folder); nothing is left.
    Failed,
};

/// Writes content to path through a temporary file beside it (createNoReplace): every write
/// checked, synced, then renamed to path without replacing anything that is there by then. On
/// failure the temporary file is removed. error gets the system's text when it fails.
Result save(const QString& path, const QByteArray& content, QString* error = nullptr);

} // namespace CoverSave
