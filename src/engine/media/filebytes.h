#pragma once

#include "media/tagwrite.h"

#include <QByteArray>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

/// The bytes of an open file, read in one go up to a bound and by pread beyond it: what the
/// quick looks at tags read without TagLib (a rerun asks every file whether it carries the
/// scanner's result, and TagLib builds every frame of a tag for that).
class FileBytes {
public:
    explicit FileBytes(const QByteArray& name)
        : m_fd(::open(name.constData(), O_RDONLY | O_CLOEXEC)) {
        struct stat info = {};
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            m_size = info.st_size;
    }
    ~FileBytes() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    off_t size() const { return m_size; }
    // length bytes at offset, or an empty array when the file is shorter.
    QByteArray at(off_t offset, qsizetype length) {
        if (m_fd < 0 || offset < 0 || length < 0 || offset + length > m_size)
            return QByteArray();
        if (offset + length <= m_headSize)
            return QByteArray::fromRawData(m_head.constData() + offset, length);
        QByteArray data(length, Qt::Uninitialized);
        return TagWrite::readAt(m_fd, data.data(), size_t(length), offset) ? data : QByteArray();
    }
    // Reads the first length bytes (capped at the file's size) into the buffer.
    bool readHead(qsizetype length) {
        length = qsizetype(std::min<off_t>(length, m_size));
        if (length <= m_headSize)
            return true;
        m_head.resize(length);
        if (m_fd < 0 || !TagWrite::readAt(m_fd, m_head.data(), size_t(length), 0))
            return false;
        m_headSize = length;
        return true;
    }

    /// Most tags that carry no cover fit in the first read; a larger one is read to its end,
    /// as far as tagBound, and beyond it a frame at a time.
    static constexpr qsizetype headBytes = 4096;
    static constexpr qsizetype tagBound = 1 << 20;

    /// The number of bytes bytes at data[at], most significant first.
    static uint bigEndian(const QByteArray& data, qsizetype at, int bytes) {
        uint value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(data.at(at + i));
        return value;
    }
    static bool isAscii(const QByteArray& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; });
    }

private:
    int m_fd = -1;
    off_t m_size = 0;
    QByteArray m_head;
    off_t m_headSize = 0;
};
