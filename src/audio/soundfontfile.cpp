#include "audio/soundfontfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace audio {

namespace {

// Up to count bytes at offset, fewer only where the file now ends; -1 when reading fails.
qint64 readAt(int fd, char* to, qint64 count, qint64 offset) {
    qint64 got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, to + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

std::unique_ptr<SoundFontFile> SoundFontFile::open(const char* path, QString* failure) {
    QString why;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer,
    // for good. A regular file's reads ignore it.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        why = qt_error_string(errno);
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a regular file");
    else if (st.st_size == 0)
        why = QStringLiteral("it is empty");
    else
        return std::unique_ptr<SoundFontFile>(new SoundFontFile(fd, st.st_size));
    if (fd >= 0)
        ::close(fd);
    if (failure)
        *failure = why;
    return nullptr;
}

SoundFontFile::~SoundFontFile() {
    ::close(m_fd);
}

bool SoundFontFile::read(char* to, qint64 count, qint64 pos) {
    if (count < 0 || pos < 0 || count > m_size - pos)
        return false;
    if (count == 0)
        return true;
    const auto after = m_kept.upper_bound(pos);
    if (after != m_kept.begin()) {
        const auto& [from, bytes] = *std::prev(after);
        if (pos + count <= from + bytes.size()) {
            std::memcpy(to, bytes.constData() + (pos - from), size_t(count));
            return true;
        }
    }
    if (!m_loading)
        return readAt(m_fd, to, count, pos) == count;
    // The index is read a few bytes at a time: it is read ahead, and all of what
    // was read kept.
    QByteArray block(qsizetype(std::min(m_size - pos, std::max(count, kReadAheadBytes))), Qt::Uninitialized);
    const qint64 got = readAt(m_fd, block.data(), block.size(), pos);
    if (got < count)
        return false;
    block.truncate(qsizetype(got));
    std::memcpy(to, block.constData(), size_t(count));
    keep(std::move(block), pos);
    return true;
}

// Kept bytes that meet or overlap are one run, so that a read within what was
// read while loading always finds all of it in one place.
void SoundFontFile::keep(QByteArray bytes, qint64 pos) {
    auto next = m_kept.upper_bound(pos);
    if (next != m_kept.begin()) {
        const auto before = std::prev(next);
        const qint64 beforeEnd = before->first + before->second.size();
        if (beforeEnd >= pos) {
            QByteArray joined = before->second.left(qsizetype(pos - before->first)) + bytes;
            if (beforeEnd > pos + bytes.size())
                joined += before->second.mid(qsizetype(pos + bytes.size() - before->first));
            pos = before->first;
            bytes = std::move(joined);
            next = m_kept.erase(before);
        }
    }
    while (next != m_kept.end() && next->first <= pos + bytes.size()) {
        const qint64 end = pos + bytes.size();
        if (next->first + next->second.size() > end)
            bytes += next->second.mid(qsizetype(end - next->first));
        next = m_kept.erase(next);
    }
    m_kept.emplace(pos, std::move(bytes));
}

} // namespace audio
