/*
 * Keeps a file or folder unwritable while a ReadOnlyFile lives and undoes it in the destructor. As
 * root it sets the file system's immutable flag; otherwise it takes the write bits off the path
 * and, for a file, off its folder, keeping each earlier permission set. held_ is what the
 * constructor then observes, and the refusal texts follow the method used.
 */
#include "support/readonlyfile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hv::test {

namespace {

// Reads the inode flags, sets or clears only the immutable bit, and writes them back; false if the
// open or either ioctl fails.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

constexpr QFileDevice::Permissions Writes =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

} // namespace

ReadOnlyFile::ReadOnlyFile(const QString& path) : path_(path) {
    // Root ignores permission bits, so only the flag can refuse its writes.
    if (::geteuid() == 0) {
        immutable_ = held_ = setImmutable(path, true);
        return;
    }
    const QFileInfo info(path);
    QStringList paths{path};
    if (!info.isDir()) paths << info.absolutePath();
    for (const QString& p : paths) {
        const QFileDevice::Permissions before = QFile::permissions(p);
        kept_.push_back({p, before});
        QFile::setPermissions(p, before & ~Writes);
    }
    const QByteArray name = QFile::encodeName(path);
    // Checked after the change: held only if writing the path is refused and, for a file, writing
    // its folder is refused too.
    held_ = ::access(name.constData(), W_OK) != 0 &&
            (info.isDir() || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0);
}

ReadOnlyFile::~ReadOnlyFile() {
    if (immutable_) setImmutable(path_, false);
    // Restored in reverse order, the folder last.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
        QFile::setPermissions(it->path, it->permissions);
}

QString ReadOnlyFile::refusal() const {
    // EPERM is what the immutable flag gives, EACCES what missing permissions give.
    return QString::fromLocal8Bit(std::strerror(immutable_ ? EPERM : EACCES));
}

QString ReadOnlyFile::qtRefusal() const {
    return qt_error_string(immutable_ ? EPERM : EACCES);
}

} // namespace hv::test
