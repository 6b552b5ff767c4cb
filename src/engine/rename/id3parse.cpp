/*
 * Runs a pattern search that gives the same empty string for no match and for a blank capture.
 */
#include "rename/id3parse.h"

#include <QRegExp>

namespace Id3Parse {

QString searchRegExp(const QString& pattern, const QString& text) {
    QRegExp expression(pattern, Qt::CaseInsensitive, QRegExp::RegExp2);
    expression.setMinimal(true);
    if (expression.indexIn(text) < 0)
        return QString();
    return expression.cap(1).trimmed();
}

} // namespace Id3Parse
