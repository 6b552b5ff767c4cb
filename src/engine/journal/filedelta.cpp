#include "journal/filedelta.h"

#include <QJsonValue>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace FileDelta {

namespace {

// Below this the bytes are kept as they are rather than searched for in the new file.
constexpr qint64 smallest = 64;
constexpr qint64 probeSize = 16;
constexpr int deepest = 64;

struct Builder {
    const char* before;
    const char* after;
    QList<Piece> pieces;

    void copy(qint64 from, qint64 length) {
        if (length <= 0)
            return;
        if (!pieces.isEmpty() && pieces.last().from >= 0 &&
            pieces.last().from + pieces.last().length == from) {
            pieces.last().length += length;
            return;
        }
        pieces.append({from, length, QByteArray()});
    }
    void own(qint64 at, qint64 length) {
        if (length <= 0)
            return;
        if (!pieces.isEmpty() && pieces.last().from < 0) {
            pieces.last().bytes.append(before + at, length);
            pieces.last().length += length;
            return;
        }
        pieces.append({-1, length, QByteArray(before + at, length)});
    }

    // before[a, a + aSize) from after[b, b + bSize).
    void diff(qint64 a, qint64 aSize, qint64 b, qint64 bSize, int depth) {
        if (aSize <= 0) {
            return;
        }
        const qint64 shorter = std::min(aSize, bSize);
        qint64 prefix = 0;
        while (prefix < shorter && before[a + prefix] == after[b + prefix])
            ++prefix;
        qint64 suffix = 0;
        while (suffix < shorter - prefix &&
               before[a + aSize - 1 - suffix] == after[b + bSize - 1 - suffix])
            ++suffix;
        copy(b, prefix);
        const qint64 midA = a + prefix;
        const qint64 midASize = aSize - prefix - suffix;
        const qint64 midB = b + prefix;
        const qint64 midBSize = bSize - prefix - suffix;
        middle(midA, midASize, midB, midBSize, depth);
        copy(b + bSize - suffix, suffix);
    }

    void middle(qint64 a, qint64 aSize, qint64 b, qint64 bSize, int depth) {
        if (aSize <= smallest || bSize < probeSize || depth >= deepest) {
            own(a, aSize);
            return;
        }
        // A run both share: look for a piece of the old middle in the new one, from its
        // centre out, and grow the match both ways.
        for (const qint64 part : {aSize / 2, aSize / 4, aSize * 3 / 4}) {
            const qint64 probe = a + std::min(part, aSize - probeSize);
            // Where the two line up first (the same distance from the start or from the end of
            // the middle): in digital silence or any other run that repeats, the first match
            // memmem finds is far from the bytes that correspond, and what lies between would
            // be kept as bytes of its own.
            const void* found = nullptr;
            for (const qint64 at : {b + (probe - a), b + bSize - (a + aSize - probe)}) {
                if (at >= b && at + probeSize <= b + bSize &&
                    std::memcmp(after + at, before + probe, probeSize) == 0) {
                    found = after + at;
                    break;
                }
            }
            if (!found)
                found = ::memmem(after + b, size_t(bSize), before + probe, probeSize);
            if (!found)
                continue;
            qint64 i = probe;
            qint64 j = static_cast<const char*>(found) - after;
            qint64 end = probe + probeSize;
            qint64 endB = j + probeSize;
            while (i > a && j > b && before[i - 1] == after[j - 1]) {
                --i;
                --j;
            }
            while (end < a + aSize && endB < b + bSize && before[end] == after[endB]) {
                ++end;
                ++endB;
            }
            // Each side is aligned with the match at one end and with what came before or
            // after at the other: trimmed at both ends again, an Ogg page renumbered by the
            // write keeps only its changed number and checksum.
            diff(a, i - a, b, j - b, depth + 1);
            copy(j, end - i);
            diff(end, a + aSize - end, endB, b + bSize - endB, depth + 1);
            return;
        }
        own(a, aSize);
    }
};

} // namespace

QList<Piece> between(const char* before, qint64 beforeSize, const char* after, qint64 afterSize) {
    Builder builder{before, after, {}};
    builder.diff(0, beforeSize, 0, afterSize, 0);
    return builder.pieces;
}

std::optional<QByteArray> rebuild(const QList<Piece>& pieces, const char* after, qint64 afterSize) {
    // Every piece is checked before anything is reserved: a journal edited by hand may name
    // lengths no file has.
    qint64 total = 0;
    for (const Piece& piece : pieces) {
        const bool fits = piece.from < 0 ? piece.bytes.size() == piece.length
                                         : piece.length >= 0 && piece.from <= afterSize &&
                                               piece.length <= afterSize - piece.from;
        if (!fits || piece.length > std::numeric_limits<qsizetype>::max() / 2 - total)
            return std::nullopt;
        total += piece.length;
    }
    QByteArray bytes;
    try {
        bytes.reserve(total);
        for (const Piece& piece : pieces) {
            if (piece.from < 0)
                bytes += piece.bytes;
            else
                bytes.append(after + piece.from, piece.length);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return bytes;
}

qint64 ownBytes(const QList<Piece>& pieces) {
    qint64 own = 0;
    for (const Piece& piece : pieces) {
        if (piece.from < 0)
            own += piece.length;
    }
    return own;
}

QJsonArray toJson(const QList<Piece>& pieces) {
    QJsonArray array;
    for (const Piece& piece : pieces) {
        if (piece.from < 0)
            array.append(QString::fromLatin1(piece.bytes.toBase64()));
        else
            array.append(QJsonArray{double(piece.from), double(piece.length)});
    }
    return array;
}

std::optional<QList<Piece>> fromJson(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QList<Piece> pieces;
    for (const QJsonValue& item : value.toArray()) {
        if (item.isString()) {
            const auto decoded = QByteArray::fromBase64Encoding(
                item.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            pieces.append({-1, decoded.decoded.size(), decoded.decoded});
        } else if (item.isArray() && item.toArray().size() == 2) {
            const double from = item.toArray().at(0).toDouble(-1);
            const double length = item.toArray().at(1).toDouble(-1);
            if (from < 0 || length < 0 || from > 9e15 || length > 9e15 ||
                from != std::floor(from) || length != std::floor(length))
                return std::nullopt;
            pieces.append({qint64(from), qint64(length), QByteArray()});
        } else {
            return std::nullopt;
        }
    }
    return pieces;
}

Mapped::Mapped(int fd) {
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    m_size = info.st_size;
    if (m_size == 0) {
        m_ok = true;
        return;
    }
    void* at = ::mmap(nullptr, size_t(m_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
        m_size = 0;
        return;
    }
    m_data = static_cast<const char*>(at);
    m_ok = true;
}

Mapped::~Mapped() {
    if (m_data)
        ::munmap(const_cast<char*>(m_data), size_t(m_size));
}

Digest::Digest()
    : m_context(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_sha256(), nullptr);
}

Digest::~Digest() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void Digest::add(const char* data, qint64 size) {
    if (size > 0)
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, size_t(size));
}

QByteArray Digest::result() {
    unsigned char bytes[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), bytes, &length);
    return QByteArray(reinterpret_cast<const char*>(bytes), int(length)).toHex();
}

QByteArray digest(const char* data, qint64 size) {
    Digest hash;
    hash.add(data, size);
    return hash.result();
}

} // namespace FileDelta
