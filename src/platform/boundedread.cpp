#include "platform/boundedread.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The file at path opened for reading, when it is a regular file of at most
// maxBytes; -1 otherwise. size is set to its size. O_NONBLOCK: opening a FIFO
// for reading would otherwise wait for a writer.
int openRegularFile(const QString& path, qint64 maxBytes, qint64& size) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return -1;
    }
    size = st.st_size;
    return fd;
}

} // namespace

bool isReadableRegularFile(const QString& path, qint64 maxBytes) {
    qint64 size = 0;
    const int fd = openRegularFile(path, maxBytes, size);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    qint64 size = 0;
    const int fd = openRegularFile(path, maxBytes, size);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.resize(qsizetype(size));
    qsizetype got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        got += n;
    }
    ::close(fd);
    // A file that shrank while it was read is read as it now stands.
    if (failed)
        return std::nullopt;
    bytes.truncate(got);
    return bytes;
}

} // namespace platform
