#include "shell/base/UUtils.h"

#include "core/Cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <pwd.h>
#include <unistd.h>

#ifndef BAVARDIN_VERSION
#error "BAVARDIN_VERSION must name the four-part version"
#endif

// The version record another instance reads from this file (the marker is upper case here and
// searched for from a lower-case spelling, so the search itself never matches).
extern "C" [[gnu::used]] const char bavardin_enregistrement_version[] =
    "BAVARDIN_VERSION_RECORD:" BAVARDIN_VERSION ";";

QString NomUtilisateurWindows() {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(256);
    return qEnvironmentVariable("USER").left(256);
}

QString NomOrdinateur() {
    char nom[257] = {};
    if (gethostname(nom, sizeof nom - 1) != 0)
        return {};
    return QString::fromUtf8(nom).left(256);
}

QString NettoyerNom(const QString& texte) {
    QString r;
    for (QChar c : texte) {
        if (c == u' ')
            r += u'_';
        else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            r += c;
    }
    return r.isEmpty() ? QStringLiteral("Generique") : r;
}

QString DossierTemporaire() {
    const QString t = QDir::tempPath();
    return t.isEmpty() ? QString() : (t.endsWith(u'/') ? t : t + u'/');
}

namespace {
const std::optional<NumeroVersion>& versionCourante() {
    static const std::optional<NumeroVersion> v = LireVersionFichier(QCoreApplication::applicationFilePath());
    return v;
}
} // namespace

QString VersionProgramme() {
    return TexteVersion(versionCourante());
}

QString VersionCourte() {
    const auto& v = versionCourante();
    return v ? QStringLiteral(" V%1.%2").arg(v->majeur).arg(v->mineur) : QStringLiteral("Version Inconnue");
}
