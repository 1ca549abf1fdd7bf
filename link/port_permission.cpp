/*
 * Explains why a serial device refuses access, naming the group that owns it when joining that
 * group could help.
 */
#include "link/port_permission.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace pelmora {

QString PermissionProblem(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    // Only a refusal for lack of rights is explained; success, a missing device or any other error
    // returns empty.
    if (::access(name.constData(), R_OK | W_OK) == 0 || errno != EACCES)
        return {};
    struct stat st {};
    QString owner;
    if (::stat(name.constData(), &st) == 0) {
        if (const struct group* g = ::getgrgid(st.st_gid))
            owner = QString::fromLocal8Bit(g->gr_name);
    }
    if (owner.isEmpty() || owner == QLatin1String("root"))
        return QStringLiteral("no permission to use the device");
    return QStringLiteral("no permission: join the group %1 (sudo usermod -aG %1 $USER, then "
                          "log in again)")
        .arg(owner);
#else
    Q_UNUSED(path);
    return {};
#endif
}

} // namespace pelmora
