#include "core/Version.h"

#include <QFile>
#include <algorithm>

std::optional<NumeroVersion> LireVersion(QByteArrayView contenu) {
    const QByteArray marque = QByteArray("bavardin_version_record:").toUpper();
    const qsizetype p = contenu.indexOf(marque);
    if (p < 0)
        return std::nullopt;
    const qsizetype debut = p + marque.size();
    const QByteArrayView suite = contenu.sliced(debut, std::min<qsizetype>(48, contenu.size() - debut));
    const qsizetype fin = suite.indexOf(';');
    if (fin < 0)
        return std::nullopt;
    const QList<QByteArray> n = suite.first(fin).toByteArray().split('.');
    if (n.size() != 4)
        return std::nullopt;
    int valeurs[4];
    for (int i = 0; i < 4; ++i) {
        // Each number is one half of a 32-bit word: decimal digits only, at most 65535.
        const QByteArray& t = n[i];
        if (t.isEmpty() || t.size() > 5 ||
            !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        valeurs[i] = t.toInt();
        if (valeurs[i] > 0xFFFF)
            return std::nullopt;
    }
    return NumeroVersion{valeurs[0], valeurs[1], valeurs[2], valeurs[3]};
}

std::optional<NumeroVersion> LireVersionFichier(const QString& chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 taille = f.size();
    const uchar* carte = taille > 0 ? f.map(0, taille) : nullptr;
    const QByteArray lu = carte ? QByteArray() : f.readAll();
    return LireVersion(carte ? QByteArrayView(carte, taille) : QByteArrayView(lu));
}

QString TexteVersion(const std::optional<NumeroVersion>& v) {
    if (!v)
        return QStringLiteral("Version Inconnue");
    return QStringLiteral(" V%1.%2.%3.%4").arg(v->majeur).arg(v->mineur).arg(v->version).arg(v->construction);
}

QString VersionMiseAJour(const QString& dossierMiseAJour) {
    return TexteVersion(LireVersionFichier(FichierMiseAJour(dossierMiseAJour)));
}

QString FichierMiseAJour(const QString& dossierMiseAJour) {
    QString d = dossierMiseAJour;
    if (!d.endsWith(u'/'))
        d += u'/';
    return d + QStringLiteral("Bavardin");
}
