#include "mail/PiecesJointes.h"

#include "core/Erreurs.h"
#include "core/Execution.h"
#include "core/o_Fonctions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Made 0700, or tightened when it exists and is ours; then it must be private.
bool preparer(const QString& chemin, QString* raison) {
    const QByteArray c = QFile::encodeName(chemin);
    if (::mkdir(c.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        *raison = QStringLiteral("impossible de créer le dossier %1").arg(chemin);
        return false;
    }
    struct stat st {};
    if (::lstat(c.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        ::chmod(c.constData(), S_IRWXU);
    return DossierPrive(chemin, raison);
}

} // namespace

std::optional<QString> DossierPiecesJointes(QString* erreur) {
    QString raison;
    const QString temporaire = QDir::tempPath();
    if (!temporaire.isEmpty() && preparer(QDir(temporaire).filePath(QStringLiteral("Bavardin")), &raison))
        return QDir(temporaire).filePath(QStringLiteral("Bavardin"));
    if (const std::optional<QString> execution = DossierExecution(&raison)) {
        const QString repli = QDir(*execution).filePath(QStringLiteral("Bavardin"));
        if (preparer(repli, &raison))
            return repli;
    }
    if (erreur)
        *erreur = raison;
    return std::nullopt;
}

QString NomPieceJointe(const QString& nom) {
    QString propre;
    for (QChar c : nom)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            propre += c;
    propre = NomFichierValide(propre, u'_');
    if (std::all_of(propre.begin(), propre.end(), [](QChar c) { return c == u'.'; }))
        return QStringLiteral("piece_jointe");
    // At most 255 bytes on disk: the end of the stem goes, the extension stays.
    if (propre.toUtf8().size() <= 255)
        return propre;
    const qsizetype point = propre.lastIndexOf(u'.');
    QString extension = point > 0 && propre.size() - point <= 16 ? propre.mid(point) : QString();
    QString tronc = propre.left(propre.size() - extension.size());
    while (!tronc.isEmpty() && (tronc + extension).toUtf8().size() > 255) {
        tronc.chop(1);
        if (!tronc.isEmpty() && tronc.back().isHighSurrogate())
            tronc.chop(1);
    }
    return tronc + extension;
}

QString EnregistrerPieceJointe(const QString& dossier, const QByteArray& cle, const QString& nom,
                               const QByteArray& octets) {
    // One folder per message: the same name in another message is another file.
    const QString propre = QDir(dossier).filePath(
        QString::fromLatin1(QCryptographicHash::hash(cle, QCryptographicHash::Sha256).toHex().left(24)));
    QString raison;
    if (!preparer(propre, &raison))
        throw EEntreeSortie(QStringLiteral("Impossible d'enregistrer la pièce jointe : %1.").arg(raison));
    const QString chemin = QDir(propre).filePath(NomPieceJointe(nom));
    if (QFileInfo::exists(chemin))
        return chemin;
    // Written whole, 0600 from the first byte, never executable.
    ecrireFichiersAtomiques({{chemin, octets}});
    return chemin;
}
