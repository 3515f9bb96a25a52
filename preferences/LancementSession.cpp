#include "preferences/LancementSession.h"

#include "core/Erreurs.h"
#include "core/Registre.h"
#include "core/Ucontexte.h"
#include "core/o_Fonctions.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr char kCleRun[] = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kValeurRun[] = "Bavardin";

QString contenuEntree(const QString& programme) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Bavardin\n"
                          "Comment=Messagerie du réseau local\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(LigneExec(programme));
}

// The Run value: on this system the store plays the registry's part, so the key is made when
// it is missing.
void ecrireRun(bool actif, const QString& programme) {
    TRegistre r(Contexte().base());
    r.RootKey = Racine::CurrentUser;
    if (!r.OpenKey(QLatin1String(kCleRun), actif))
        return;
    if (actif)
        r.WriteString(QLatin1String(kValeurRun), programme);
    else
        r.DeleteValue(QLatin1String(kValeurRun));
}

} // namespace

QString FichierLancementSession() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/Bavardin.desktop");
}

QString LigneExec(const QString& programme) {
    // The desktop entry rules: an argument holding a reserved character goes between double
    // quotes, where " ` $ and \ take a backslash; "%" is doubled; then the value itself escapes
    // its backslashes and line breaks.
    static const QString reserves = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString arg = programme;
    if (std::any_of(arg.begin(), arg.end(), [](QChar c) { return reserves.contains(c); })) {
        QString q;
        for (QChar c : arg) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                q += u'\\';
            q += c;
        }
        arg = u'"' + q + u'"';
    }
    arg.replace(u'%', QStringLiteral("%%"));
    arg.replace(u'\\', QStringLiteral("\\\\"));
    arg.replace(u'\n', QStringLiteral("\\n"));
    return arg;
}

void EcrireLancementSession(bool actif, const QString& programme) {
    const QString fichier = FichierLancementSession();
    if (actif) {
        QDir().mkpath(QFileInfo(fichier).absolutePath());
        ecrireFichierAtomique(fichier, contenuEntree(programme).toUtf8());
    } else if (QFile::exists(fichier) && !QFile::remove(fichier)) {
        throw EEntreeSortie(
            QStringLiteral("Impossible de supprimer le lancement au démarrage %1.").arg(fichier));
    }
    ecrireRun(actif, programme);
}

void RafraichirLancementSession(const QString& programme) {
    const QString fichier = FichierLancementSession();
    if (!QFile::exists(fichier))
        return;
    QByteArray contenu;
    try {
        contenu = lireFichier(fichier);
    } catch (const EEntreeSortie&) {
        return;
    }
    if (contenu != contenuEntree(programme).toUtf8())
        EcrireLancementSession(true, programme);
}
