#include "core/Version.h"

#include <QFile>
#include <algorithm>

std::optional<NumeroVersion> LireVersionFichier(const QString& chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray marque = QByteArray("bavardin_version_record:").toUpper();
    const qint64 taille = f.size();
    const uchar* carte = taille > 0 ? f.map(0, taille) : nullptr;
    const QByteArray lu = carte ? QByteArray() : f.readAll();
    const QByteArrayView contenu = carte ? QByteArrayView(carte, taille) : QByteArrayView(lu);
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
    NumeroVersion v;
    bool ok[4];
    v.majeur = n[0].toInt(&ok[0]);
    v.mineur = n[1].toInt(&ok[1]);
    v.version = n[2].toInt(&ok[2]);
    v.construction = n[3].toInt(&ok[3]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return std::nullopt;
    return v;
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
