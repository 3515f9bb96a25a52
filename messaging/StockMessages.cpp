#include "messaging/StockMessages.h"

#include "core/o_Fonctions.h"
#include "shell/base/UUtils.h"

#include <QDir>
#include <QFile>

QString DossierMessages() {
    const QString d = DossierProgramme() + NomUtilisateurWindows() + QStringLiteral("/chat/");
    CreerDossiers(d);
    return d;
}

void ViderCacheMessages(const QString& dossier) {
    QDir d(dossier);
    for (const QString& f : d.entryList({QStringLiteral("*.bavardin")}, QDir::Files | QDir::Hidden))
        QFile::remove(d.filePath(f));
}
