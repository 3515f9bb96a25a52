#include "messaging/Liens.h"

#include <QFileInfo>

QString CibleLien(const QString& texte) {
    const QString haut = texte.toUpper();
    for (const char* schema : {"FILE://", "HTTP://", "FTP://", "MAILTO:"})
        if (haut.startsWith(QLatin1String(schema)))
            return texte.trimmed();
    if (texte.contains(u'@'))
        return QStringLiteral("mailto:") + texte;
    const QString nom = texte.trimmed();
    if (!nom.isEmpty() && QFileInfo::exists(nom))
        return QStringLiteral("file://") + nom;
    return QStringLiteral("http://") + nom;
}
