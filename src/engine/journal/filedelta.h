#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>

#include <optional>

/// What a rewrite of a file replaced, kept small: the old file as pieces that are either
/// bytes of the new file (the audio, which a tag write moves but leaves as it is) or bytes of
/// its own (the tag blocks it had). The journal keeps it so that undo can give the file back
/// byte for byte, whether the write grew the tags, moved them or renumbered every Ogg page.
namespace FileDelta {

struct Piece {
    /// Where the bytes are in the new file, or -1 when they are bytes of their own.
    qint64 from = -1;
    qint64 length = 0;
    QByteArray bytes;
};

/// The old file's bytes as pieces of the new file's and bytes of its own. Exact whatever
/// the two hold; small when they share long runs (a tag write).
QList<Piece> between(const char* before, qint64 beforeSize, const char* after, qint64 afterSize);

/// The old file again from pieces and the new file; nothing when a piece reaches outside it.
std::optional<QByteArray> rebuild(const QList<Piece>& pieces, const char* after, qint64 afterSize);

/// The bytes the pieces keep of their own: what the journal holds of the file.
qint64 ownBytes(const QList<Piece>& pieces);

/// In the journal: [[from, length], "base64", ...].
QJsonArray toJson(const QList<Piece>& pieces);
/// Nothing when value is not what toJson() writes.
std::optional<QList<Piece>> fromJson(const QJsonValue& value);

/// A file mapped for reading, whole; empty when it cannot be (a size of 0 maps nothing).
class Mapped {
public:
    explicit Mapped(int fd);
    ~Mapped();
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
    bool ok() const { return m_ok; }
    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    const char* m_data = nullptr;
    qint64 m_size = 0;
    bool m_ok = false;
};

/// SHA-256 of bytes, in hex.
QByteArray digest(const char* data, qint64 size);

/// SHA-256 over several pieces, in hex (OpenSSL's, which reads a media file many times faster
/// than QCryptographicHash's).
class Digest {
public:
    Digest();
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;
    void add(const char* data, qint64 size);
    QByteArray result();

private:
    void* m_context;
};

} // namespace FileDelta
