#include "messaging/StockMessages.h"

#include "core/Cp1252.h"
#include "core/o_Fonctions.h"
#include "shell/base/UUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <unistd.h>

QString DossierMessages() {
    const QString utilisateur = DossierProgramme() + NomUtilisateurWindows();
    const QString d = utilisateur + QStringLiteral("/chat/");
    CreerDossiers(d);
    // The program folder may be shared by the users of the machine: each one's messages are
    // for that user only.
    const QFileDevice::Permissions prive = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser;
    for (const QString& dossier : {utilisateur, d})
        if (QFileInfo(dossier).isDir() && QFileInfo(dossier).ownerId() == ::geteuid() &&
            QFile::permissions(dossier) != prive)
            QFile::setPermissions(dossier, prive);
    return d;
}

void ViderCacheMessages(const QString& dossier) {
    QDir d(dossier);
    for (const QString& f : d.entryList({QStringLiteral("*.bavardin")}, QDir::Files | QDir::Hidden))
        QFile::remove(d.filePath(f));
}

QString FichierMessage(const QString& dossier, int numero) {
    return AvecBarreFichier(dossier) + QString::number(numero) + QStringLiteral(".bavardin");
}

namespace {

// The numbers of a companion file, or nothing when it does not fit the tree.
std::optional<QList<int>> nombres(const QByteArray& contenu, qsizetype attendus) {
    const QList<QByteArray> lignes = decouperLignes(contenu);
    if (lignes.size() != attendus)
        return std::nullopt;
    QList<int> r;
    r.reserve(lignes.size());
    for (const QByteArray& l : lignes) {
        bool ok = false;
        const int n = l.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        r << n;
    }
    return r;
}

QByteArray lignesNombres(const QList<NoeudStocke>& noeuds, int NoeudStocke::*champ) {
    QByteArray r;
    for (const NoeudStocke& n : noeuds)
        r += QByteArray::number(n.*champ) + "\r\n";
    return r;
}

} // namespace

ArbreLu AnalyserArbre(const QByteArray& arbre, const QByteArray& numeros, const QByteArray& icones) {
    ArbreLu lu;
    int precedent = -1;
    int numeroLigne = 0;
    for (const QByteArray& ligne : decouperLignes(arbre)) {
        ++numeroLigne;
        if (ligne == "\x1a")
            continue;
        qsizetype niveau = 0;
        while (niveau < ligne.size() && (ligne[niveau] == '\t' || ligne[niveau] == ' '))
            ++niveau;
        NoeudStocke n;
        n.libelle = cp1252::decode(ligne.mid(niveau));
        if (niveau > precedent + 1) {
            lu.anomalies << QStringLiteral("ligne %1 trop profonde : %2").arg(numeroLigne).arg(n.libelle);
            niveau = precedent + 1;
        }
        n.niveau = int(niveau);
        precedent = n.niveau;
        lu.noeuds << n;
    }
    if (const auto num = nombres(numeros, lu.noeuds.size()))
        for (qsizetype i = 0; i < lu.noeuds.size(); ++i)
            lu.noeuds[i].numero = (*num)[i];
    if (const auto ico = nombres(icones, lu.noeuds.size()))
        for (qsizetype i = 0; i < lu.noeuds.size(); ++i)
            lu.noeuds[i].image = (*ico)[i];
    return lu;
}

ArbreLu LireArbre(const QString& dossier) {
    const QString d = AvecBarreFichier(dossier);
    return AnalyserArbre(lireFichier(d + QLatin1String(kFichierArbre)),
                         lireFichier(d + QLatin1String(kFichierNumeros)),
                         lireFichier(d + QLatin1String(kFichierIcones)));
}

QByteArray TexteArbre(const QList<NoeudStocke>& noeuds) {
    QByteArray r;
    for (const NoeudStocke& n : noeuds)
        r += QByteArray(n.niveau, '\t') + cp1252::encode(n.libelle) + "\r\n";
    return r;
}

void EcrireArbre(const QString& dossier, const QList<NoeudStocke>& noeuds) {
    const QString d = AvecBarreFichier(dossier);
    // All three are ready on disk before any replaces its target: a crash cannot leave a tree
    // whose companions belong to another one.
    ecrireFichiersAtomiques(
        {{d + QLatin1String(kFichierNumeros), lignesNombres(noeuds, &NoeudStocke::numero)},
         {d + QLatin1String(kFichierIcones), lignesNombres(noeuds, &NoeudStocke::image)},
         {d + QLatin1String(kFichierArbre), TexteArbre(noeuds)}});
}

void SupprimerArbre(const QString& dossier) {
    const QString d = AvecBarreFichier(dossier);
    for (const char* f : {kFichierArbre, kFichierNumeros, kFichierIcones})
        QFile::remove(d + QLatin1String(f));
}

int ProchainNumero(const QString& dossier, const QList<NoeudStocke>& noeuds) {
    int prochain = int(noeuds.size());
    for (const NoeudStocke& n : noeuds)
        prochain = std::max(prochain, n.numero + 1);
    for (const QString& f : QDir(dossier).entryList({QStringLiteral("*.bavardin")}, QDir::Files)) {
        bool ok = false;
        const int n = f.chopped(9).toInt(&ok);
        if (ok && n >= 0)
            prochain = std::max(prochain, n + 1);
    }
    return prochain;
}
