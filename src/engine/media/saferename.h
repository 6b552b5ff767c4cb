#pragma once

#include <QByteArray>
#include <QString>

/// Renames the file or folder from to the path to, and never replaces anything that exists at
/// to (plain rename(2) replaces an existing file, and an empty folder with a folder). Returns
/// false, leaving everything in place, when to is taken (errno is then EEXIST) or the rename
/// fails for any other reason (errno says which).
bool renameNoReplace(const QString& from, const QString& to);
/// The same for names given as the bytes the file system stores.
bool renameNoReplace(const QByteArray& from, const QByteArray& to);

/// Writes content as a new file at path that replaces nothing: into a hidden file beside it
/// (made by mkstemp from pattern, a name ending in XXXXXX, in path's folder) given the mode the
/// umask leaves of 0666, every write checked, synced, then renamed to path with
/// renameNoReplace, and the folder synced so that the new name lasts. 0 when done, else the
/// errno of the failure: EEXIST when something took path meanwhile. Nothing is left behind
/// when it fails.
int createNoReplace(const QString& path, const QByteArray& content, const QByteArray& pattern);

/// The way taken where the file system refuses renameat2's RENAME_NOREPLACE: a hard link
/// and an unlink for files (the link fails on a taken name), a check before the rename
/// otherwise. Kept separate so that it can be tested on any file system.
bool renameNoReplaceFallback(const QString& from, const QString& to);
