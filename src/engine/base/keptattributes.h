#pragma once

#include <QString>

#include <sys/stat.h>

/// What a file keeps when the program writes it anew as a copy renamed over it: its owner and
/// group, its mode (set-user-ID and set-group-ID bits included) and its extended attributes,
/// the POSIX ACLs among them (system.posix_acl_access and _default).
namespace KeptAttributes {

/// Gives the open file to (the new copy) what the open file from (the original, whose stat
/// is original) has. Empty when all of it is kept, else why not: the copy must then not take
/// the original's place.
QString keep(int from, int to, const struct stat& original);

} // namespace KeptAttributes
