#include "shell/base/ChoisirDossier.h"

#include "core/o_Fonctions.h"

#include <QDir>
#include <QFileDialog>

bool ChoisirDossier(const QString& titre, const QString& racine, QString& dossier, QWidget* parent) {
    if (!DossierExiste(dossier))
        dossier.clear();
    QFileDialog choix(parent, titre, dossier.isEmpty() ? racine : dossier);
    choix.setObjectName(QStringLiteral("_ChoixDossier"));
    choix.setFileMode(QFileDialog::Directory);
    choix.setOption(QFileDialog::ShowDirsOnly);
    if (choix.exec() != QDialog::Accepted || choix.selectedFiles().isEmpty())
        return false;
    dossier = QDir(choix.selectedFiles().first()).absolutePath();
    return true;
}

QStringList FiltresQt(const QString& filtre) {
    const QStringList morceaux = filtre.split(u'|');
    QStringList r;
    for (qsizetype i = 0; i + 1 < morceaux.size(); i += 2) {
        QString description = morceaux[i].trimmed();
        if (description.endsWith(u')') && description.lastIndexOf(u'(') > 0)
            description = description.left(description.lastIndexOf(u'(')).trimmed();
        r << description + QStringLiteral(" (") + QString(morceaux[i + 1]).replace(u';', u' ') + u')';
    }
    return r;
}
